// The routing labels of CValueListAudio: the channel routing turned into list items.
#include "CAttribute.h"
#include "CDynListColorSwatch.h"
#include "CTextWrapper.h"
#include "CUIParam.h"
#include "CValueListAudio.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <vector>

LUMO_SOURCE_FILE("Sources/UI/CValueListAudioRouting")

namespace lumo {

namespace {

// The routing as the UI params state it, every index checked against the counts it refers to.
struct CRoutingPicture {
    int channelCount = 0;
    std::vector<int> group;
    std::vector<CString> inputNames;
    // For each internal channel, the inputs routed to it as indices into inputNames, in ascending
    // order; an empty list means the channel is not fed.
    std::vector<std::vector<int>> feeds;
    std::vector<bool> muted;
    // The pair number of a mid channel, the pair number + SidePairOffset of a side channel, else -1.
    std::vector<int> pairRole;
    // Indexed by the zero-based pair number; both stay -1 unless exactly two fed channels name
    // that pair.
    std::vector<int> pairMid, pairSide;
    std::vector<int> sidechainSource;

    bool isFed(int c) const { return !feeds[static_cast<size_t>(c)].empty(); }

    // Joins the input names with a plus: inputs named L and R give "L+R". An unfed channel gives
    // an empty text, which the label loop takes as nothing to list.
    CString joinedFeeds(int c) const
    {
        CString text;
        for (size_t i = 0; i < feeds[static_cast<size_t>(c)].size(); ++i) {
            if (i > 0)
                text += "+";
            text += inputNames[static_cast<size_t>(feeds[static_cast<size_t>(c)][i])];
        }
        return text;
    }
};

} // namespace

// Works in two stages: the channel params are read into a CRoutingPicture with their indices
// checked, then the picture is turned into items as routingLabelMode asks. Without an active
// grouping or routing param it returns 0 and adds nothing.
long CValueListAudio::updateRoutingValues(Strings& out)
{
    CUIParam* grouping = activeParam(SlotGrouping);
    CUIParam* routing = activeParam(SlotInRouting);
    if (grouping == nullptr || routing == nullptr)
        return 0;
    CRoutingPicture picture;
    const int n = grouping->getElementCount(-1) > 0 ? grouping->getElementCount(-1) : 0;
    const size_t count = static_cast<size_t>(n);
    picture.channelCount = n;
    picture.group.resize(count);
    for (int m = 0; m < n; ++m)
        picture.group[static_cast<size_t>(m)] = roundedValue(grouping, m);
    // Without a client there are no input names, so the routing loop below does not run and no
    // channel counts as fed.
    const CAudioInterfaceClient* counts = client();
    const int inputs = counts != nullptr ? counts->inputChannelCount : 0;
    for (int i = 0; i < inputs; ++i)
        picture.inputNames.push_back(elementText(SlotInChannelNames, i));
    picture.feeds.resize(count);
    const int routed = std::min(routing->getElementCount(-1), static_cast<int>(picture.inputNames.size()));
    for (int j = 0; j < routed; ++j) {
        // Routing values are one-based: 3 at input 0 puts input 0 into feeds[2], while 0 routes
        // the input nowhere.
        const int v = roundedValue(routing, j);
        // A routing value beyond the internal channels feeds nothing.
        if (v >= 1 && v - 1 < n)
            picture.feeds[static_cast<size_t>(v - 1)].push_back(j);
    }
    picture.muted.assign(count, false);
    if (CUIParam* mute = activeParam(SlotChannelMute)) {
        const int limit = std::min(mute->getElementCount(-1), n);
        for (int i = 0; i < limit; ++i)
            picture.muted[static_cast<size_t>(i)] = mute->getRealValue(i, -1)[0] >= 0.5;
    }
    picture.pairRole.assign(count, -1);
    if (CUIParam* pairs = activeParam(SlotMSPairs)) {
        std::vector<std::vector<int>> members;
        const int limit = std::min(pairs->getElementCount(-1), n);
        for (int k = 0; k < limit; ++k) {
            const int p = roundedValue(pairs, k);
            // Sides are coded as the pair + SidePairOffset: larger pair numbers cannot be told apart.
            if (!picture.isFed(k) || p < 1 || p - 1 >= SidePairOffset)
                continue;
            if (members.size() < static_cast<size_t>(p))
                members.resize(static_cast<size_t>(p));
            members[static_cast<size_t>(p - 1)].push_back(k);
        }
        picture.pairMid.assign(members.size(), -1);
        picture.pairSide.assign(members.size(), -1);
        for (size_t p = 0; p < members.size(); ++p) {
            if (members[p].size() != 2)
                continue;
            // Channels were collected in ascending order, so the lower one becomes mid and the
            // higher one side. Pair number 3 on channels 4 and 5 has p = 2 and gives the roles 2
            // and 1002, from which % SidePairOffset later gets 2 back.
            picture.pairMid[p] = members[p][0];
            picture.pairSide[p] = members[p][1];
            picture.pairRole[static_cast<size_t>(members[p][0])] = static_cast<int>(p);
            picture.pairRole[static_cast<size_t>(members[p][1])] = static_cast<int>(p) + SidePairOffset;
        }
    }
    picture.sidechainSource.assign(count, -1);
    if (CUIParam* sidechain = activeParam(SlotSidechain)) {
        const int limit = std::min(sidechain->getElementCount(-1), n);
        for (int l = 0; l < limit; ++l) {
            // Zero-based, unlike the routing and pair values: 0 names the first channel. A channel
            // that names itself gets no source.
            const int o = roundedValue(sidechain, l);
            if (picture.isFed(l) && o >= 0 && o < n && o != l)
                picture.sidechainSource[static_cast<size_t>(l)] = o;
        }
    }

    const auto letter = [](int m) { return CString() += (FirstChannelLetter + m); };
    const bool groupModes =
        routingLabelMode == RoutingActiveGroups || routingLabelMode == RoutingActiveGroupsWithChannels;

    // This mode adds one item per channel, with -1 for a hidden one, so that an item's position is
    // the channel number. It must not skip channels as the loop below does.
    if (routingLabelMode == RoutingActiveGroupPerChannel) {
        for (int m = 0; m < n; ++m) {
            const size_t c = static_cast<size_t>(m);
            const int g = picture.group[c];
            const bool shown = !picture.muted[c] && picture.isFed(m) && (g == currentGroup || showAllGroups);
            out.add(CString::itos(shown ? g : -1));
        }
        return 0;
    }

    // Keyed by group number; the value counts the group's channels that have a label text, and
    // only RoutingActiveGroupsWithChannels raises it.
    CMap<int, int> seenGroups;
    for (int m = 0; m < n; ++m) {
        const size_t c = static_cast<size_t>(m);
        if (picture.muted[c])
            continue;
        const int g = picture.group[c];
        if (groupModes) {
            // The test protects a count already raised by an earlier channel of the same group;
            // assigning 0 each time would lose it.
            if (seenGroups.findNode(g) == nullptr)
                seenGroups[g] = 0;
        } else if (g != currentGroup && !showAllGroups) {
            continue;
        }
        CString text;
        bool joined = false;
        const int role = picture.pairRole[c];
        if (role >= 0) {
            // Both channels of a pair show the whole pair, mid first: with inputs L and R they
            // read "m(L & R)" and "s(L & R)".
            const size_t p = static_cast<size_t>(role % SidePairOffset);
            text = CString(role >= SidePairOffset ? "s(" : "m(") + picture.joinedFeeds(picture.pairMid[p]) + " & " +
                   picture.joinedFeeds(picture.pairSide[p]) + ")";
        } else if (picture.isFed(m)) {
            text = picture.joinedFeeds(m);
            joined = picture.feeds[c].size() >= 2;
            if (routingLabelMode == RoutingActiveChannelNames)
                for (int input : picture.feeds[c])
                    out.add(picture.inputNames[static_cast<size_t>(input)]);
        }
        // An unfed channel ends here, but in the group modes its group is already in seenGroups
        // with a count of 0.
        if (text.isEmpty())
            continue;
        switch (routingLabelMode) {
        case RoutingFull: {
            // Example: channel 0 fed by L and R, with a source channel fed by X, becomes
            // "(L+R):sc(X)[SUP]C[/SUP]". Pair texts bring their own brackets and leave joined
            // false.
            if (joined)
                text = CString("(") + text + ")";
            const int source = picture.sidechainSource[c];
            if (source >= 0 && picture.isFed(source))
                text += CString(":sc(") + picture.joinedFeeds(source) + ")";
            text += CString("[SUP]") + letter(m) + "[/SUP]";
            out.add(text);
            break;
        }
        case RoutingActiveChannels:
            out.add(letter(m));
            break;
        case RoutingActiveGroupsWithChannels:
            ++seenGroups[g];
            break;
        default:
            break;
        }
    }
    if (!groupModes)
        return 0;

    if (getBoolAttribute(CString("routing-label-disable-current")) && groupSelector.get() == nullptr)
        linkToGroupSelector();
    Strings marks;
    CUIParam* colors = activeParam(SlotGroupColor);
    if (colors != nullptr) {
        cptr<CDynListColorSwatch*> swatch;
        if (const long error = findObjectByAttr(swatch, CString("group-color-swatch"), true))
            return LUMO_ERROR_PASS(error, getFullName());
        swatch->getListItems(0, marks, false);
    }
    for (auto it = seenGroups.begin(); it != seenGroups.end(); ++it) {
        const int g = it.key();
        // Drops groups whose unmuted channels are all unfed; RoutingActiveGroups keeps them.
        if (routingLabelMode == RoutingActiveGroupsWithChannels && it.value() <= 0)
            continue;
        CString text = elementText(SlotGroupNames, g);
        if (colors != nullptr) {
            int k = -1;
            // A mark the swatch does not hold is left out.
            if (CAttribute::roundToInt(colors->getRealValue(0, g)[0], k) && k >= 0 && k < marks.getCount())
                text = marks[k] + " " + text;
        }
        // Group 0 named A becomes "A;1". The sum is done in long long, so the largest int does not
        // overflow.
        text += CString(";") + CString::itos(static_cast<long long>(g) + 1);
        // The prefix goes on last, in front of mark, name and number, and only if the text does
        // not already read as disabled.
        if (g == currentGroup && CTextWrapper::getItemEnabled(text))
            text = CTextWrapper::DisabledPrefix + text;
        out.add(text);
    }
    return 0;
}

} // namespace lumo
