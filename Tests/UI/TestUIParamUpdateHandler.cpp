// Parameter owners: direct mode passes each report on; slot mode matches handles to named slots,
// decides the owner's activity from its required slots, disables a view owner, and passes changes
// on only while active. The diagnostics lines are checked word for word.
#include "CUIParam.h"
#include "CUIParamUpdateHandler.h"
#include "CViewStateInterface.h"
#include "TestObjectFixture.h"
#include "ErrorCodes.h"
#include "TestStreamHelpers.h"

#include <string>
#include <vector>

// Checks how an owner hears of its handles, using owners that log each call as text so that a test
// can compare whole sequences. An owner without slots gets the handle's own calls; after
// registerUIParam, performRegisterParam matches handles to slots and the owner gets activity and
// change reports instead. Tests flip a handle's reachability and then call checkActiveState,
// checkUIParamActivity or performUpdateParamState, since the flag alone notifies nobody. The base
// handle's modes and its change depth are tested without an owner.
LUMO_SOURCE_FILE("Tests/UI/TestUIParamUpdateHandler")

namespace lumo::objtest {
namespace {

using lumo::streamtest::firstLine;

// A handle whose reachability the test sets.
class FixtureParam : public CUIParam {
public:
    static CObject* create() { return new FixtureParam; }
    bool reachable = false;

protected:
    // Stands in for the base's own test of activity, so no bridge is needed. A new value of the
    // flag counts from the next time activity is computed.
    bool computeActivity() const override { return reachable; }
};

// An owner that records what reaches it.
class FixtureOwner : public CObject, public CUIParamUpdateHandler {
public:
    // The first four overrides are what direct mode calls, the two handleUIParam ones what slot
    // mode calls. Because they share one log, a report arriving by the wrong route shows up as an
    // unexpected entry.
    static CObject* create() { return new FixtureOwner; }
    void registerParam(CUIParam* p) override { seen.push_back("register " + str(p->getName())); }
    void activateParam(CUIParam* p) override { seen.push_back("activate " + str(p->getName())); }
    void deactivateParam(CUIParam* p) override { seen.push_back("deactivate " + str(p->getName())); }
    long updateParamState(CUIParam* p, int offset, int count) override
    {
        seen.push_back("update " + str(p->getName()) + " " + std::to_string(offset) + " " + std::to_string(count));
        // The entry is logged before the failure is returned, so a refused update still appears in
        // the log.
        return failUpdate ? LUMO_ERROR(0, getFullName(), "@test_fail Owner refused.") : 0;
    }
    long handleUIParam(const CUIParamChangeData& change) override
    {
        seen.push_back("change " + std::to_string(change.slot) + " " + std::to_string(change.elementOffset) + " "
            + std::to_string(change.elementCount));
        return 0;
    }
    long handleUIParamActivity(bool isActive) override
    {
        seen.push_back(isActive ? "active" : "inactive");
        return 0;
    }
    void setDiagnostics(bool on) { diagnostics = on; }
    std::vector<std::string> seen;
    bool failUpdate = false;
};

// Keeps the view's own wish (ownDisabled) apart from what it was last told (shownDisabled).
// setIsDisabled does not touch ownDisabled, so a decision of the handler never comes back to it as
// the view's own state.
class FixtureViewOwner : public FixtureOwner, public CViewStateInterface {
public:
    static CObject* create() { return new FixtureViewOwner; }
    CViewColors* getViewColors() override { return nullptr; }
    bool getIsDisabled() const override { return ownDisabled; }
    long setIsDisabled(bool disabled) override
    {
        shownDisabled = disabled;
        return 0;
    }
    bool ownDisabled = false;
    bool shownDisabled = false;
};

class ParamOwners : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        CObject::registerHandlers(handlers);
        for (auto [tag, create] : {std::pair{"test:param", &FixtureParam::create}, {"test:owner", &FixtureOwner::create},
                 {"test:view-owner", &FixtureViewOwner::create}})
            CObject::Creators[CString(tag)] = CObject::CObjectCreator{create, &handlers};
    }
    // The creators point at the handlers member of this fixture, so they are erased before the
    // fixture object and its table go away.
    void TearDown() override
    {
        for (const char* tag : {"test:param", "test:owner", "test:view-owner"})
            CObject::Creators.erase(CString(tag));
        ObjectTest::TearDown();
    }
    template <class T>
    T* make(CObject* parent, const char* tag, const char* name)
    {
        return dynamic_cast<T*>(add(parent, tag, name));
    }
    // A handle under the owner, registered, with the reachability given.
    FixtureParam* handle(FixtureOwner* owner, const char* name, bool reachable)
    {
        auto* p = make<FixtureParam>(owner, "test:param", name);
        p->reachable = reachable;
        // The activity is settled before registration, so a slot-mode owner finds the right state
        // when it matches the handle. In direct mode this order puts "activate" ahead of
        // "register" in the log.
        p->checkActiveState();
        EXPECT_EQ(firstLine(owner->performRegisterParam(p)), "");
        return p;
    }
    CObjectHandlers handlers;
};

TEST_F(ParamOwners, DirectModePassesEveryReportOn)
{
    // No slot is registered on this owner, which is what keeps it in direct mode. For the same
    // reason getUIParam(0) further down has nothing to return.
    auto* owner = make<FixtureOwner>(root, "test:owner", "knob");
    auto* p = handle(owner, "value", true); // activation before registration reaches the owner
    EXPECT_EQ(firstLine(owner->performUpdateParamState(p, 2, 1)), "");
    p->reachable = false;
    p->checkActiveState();
    EXPECT_EQ(owner->seen, (std::vector<std::string>{"activate value", "register value", "update value 2 1", "deactivate value"}));
    EXPECT_EQ(owner->getUIParam(0), nullptr);
    owner->failUpdate = true;
    const std::vector<std::string> lines = lumo::streamtest::allLines(owner->performUpdateParamState(p, 0, 0));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Owner refused.");
    // The owner's own message comes first and the handler's source position is appended after it.
    // The rfind at position 0 is a prefix test, so the number inside the parentheses may change
    // freely.
    EXPECT_EQ(lines[2].rfind("Sources/UI/CUIParamUpdateHandler(", 0), 0u) << lines[2];
}

TEST_F(ParamOwners, TwoRequiredSlotsWithOneInactiveHandle)
{
    auto* owner = make<FixtureViewOwner>(root, "test:view-owner", "knob");
    // Slots are numbered in the order of registration, and these numbers come back as the slot of
    // each change.
    const int a = owner->registerUIParam(CString(".ui-param-a"), true);
    const int b = owner->registerUIParam(CString(".ui-param-b"), true);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    auto* pa = handle(owner, "ui-param-a", true);
    auto* pb = handle(owner, "ui-param-b", false);
    EXPECT_FALSE(owner->isUIParamActive());
    EXPECT_TRUE(owner->shownDisabled);
    // pa itself is reachable, yet its slot gives null: while a required slot is inactive, the
    // owner gets none of its required handles.
    EXPECT_EQ(owner->getUIParam(a), nullptr);
    EXPECT_EQ(owner->getUIParam(b), nullptr);
    // An update to an inactive owner is dropped without an error. No "inactive" is logged either,
    // because the owner has not been active before.
    EXPECT_EQ(firstLine(owner->performUpdateParamState(pa, 0, 0)), "");
    EXPECT_TRUE(owner->seen.empty());

    pb->reachable = true;
    // The handle's own check is enough to make the owner look at its slots again; the test does
    // not call checkUIParamActivity.
    pb->checkActiveState();
    EXPECT_TRUE(owner->isUIParamActive());
    EXPECT_FALSE(owner->shownDisabled);
    EXPECT_EQ(owner->getUIParam(a), pa);
    EXPECT_EQ(owner->getUIParam(b), pb);
    // An index past the registered slots gives null, not an error.
    EXPECT_EQ(owner->getUIParam(7), nullptr);
    EXPECT_EQ(firstLine(owner->performUpdateParamState(pb, 3, 2)), "");
    // "change 1 3 2" is slot 1, offset 3, count 2: the offset and count are passed on as given,
    // and the slot is found from the handle.
    EXPECT_EQ(owner->seen, (std::vector<std::string>{"active", "change 1 3 2"}));
}

TEST_F(ParamOwners, OptionalSlotsAndUnmatchedHandlesNeverCount)
{
    auto* owner = make<FixtureViewOwner>(root, "test:view-owner", "knob");
    owner->registerUIParam(CString(".ui-param-a"), true);
    const int optional = owner->registerUIParam(CString(".ui-param-opt"), false);
    handle(owner, "ui-param-a", true);
    EXPECT_TRUE(owner->isUIParamActive());
    auto* opt = handle(owner, "ui-param-opt", false);
    EXPECT_TRUE(owner->isUIParamActive());
    EXPECT_FALSE(owner->shownDisabled);
    // With the owner active, an optional slot hands out its handle even though that handle is
    // inactive, so a caller has to check isActive() itself.
    EXPECT_EQ(owner->getUIParam(optional), opt);

    // This name matches no slot path. Registering and updating the handle both succeed, but
    // nothing is logged for it.
    auto* stray = handle(owner, "ui-param-elsewhere", true);
    EXPECT_EQ(firstLine(owner->performUpdateParamState(stray, 0, 0)), "");
    EXPECT_EQ(owner->seen, (std::vector<std::string>{"active"}));
}

TEST_F(ParamOwners, ActivityIsReportedOnlyOnAChange)
{
    auto* owner = make<FixtureOwner>(root, "test:owner", "knob");
    owner->registerUIParam(CString(".p"), true);
    auto* p = handle(owner, "p", true);
    // The owner became active at registration, so these repeated checks find the same state and
    // add nothing to the log.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(firstLine(owner->checkUIParamActivity()), "");
    p->reachable = false;
    p->checkActiveState();
    EXPECT_EQ(firstLine(owner->checkUIParamActivity()), "");
    // checkActiveState is left out here on purpose: performUpdateParamState works out the activity
    // again by itself. It reports "active" before it passes on the change, so the owner is ready
    // when the value arrives.
    p->reachable = true;
    EXPECT_EQ(firstLine(owner->performUpdateParamState(p, 0, 0)), "");
    EXPECT_EQ(owner->seen, (std::vector<std::string>{"active", "inactive", "active", "change 0 0 0"}));
}

TEST_F(ParamOwners, AbsentSlotsAndTheViewsOwnDisabledState)
{
    auto* owner = make<FixtureViewOwner>(root, "test:view-owner", "knob");
    owner->registerUIParam(CString(".p"), true);
    owner->registerUIParam(CString(".q"), true);
    handle(owner, "p", true);
    EXPECT_FALSE(owner->isUIParamActive()); // .q is absent
    EXPECT_TRUE(owner->shownDisabled);
    handle(owner, "q", true);
    EXPECT_TRUE(owner->isUIParamActive());
    EXPECT_FALSE(owner->shownDisabled);

    // Being active and being disabled are separate. A view is shown disabled when its slots are
    // inactive or when it says so itself; here the slots are active and ownDisabled alone gives
    // true. The check has to be called because setting the flag reports nothing.
    owner->ownDisabled = true;
    EXPECT_EQ(firstLine(owner->checkUIParamActivity()), "");
    EXPECT_TRUE(owner->isUIParamActive());
    EXPECT_TRUE(owner->shownDisabled);
}

TEST_F(ParamOwners, DiagnosticsLinesWordForWord)
{
    auto* owner = make<FixtureOwner>(root, "test:owner", "knob");
    owner->setDiagnostics(true);
    owner->registerUIParam(CString(".p"), true);
    auto* p = make<FixtureParam>(owner, "test:param", "p");
    // Drops what was printed while the objects were made, so that the lines can be compared by
    // position.
    console.lines.clear();
    EXPECT_EQ(firstLine(owner->performRegisterParam(p)), "");
    auto* stray = make<FixtureParam>(owner, "test:param", "z");
    EXPECT_EQ(firstLine(owner->performRegisterParam(stray)), "");
    EXPECT_EQ(firstLine(owner->performUpdateParamState(p, 0, 0)), "");
    char address[32];
    std::snprintf(address, sizeof(address), "%p", static_cast<void*>(p));
    // Nine lines from three calls. Registering p gives its match with slot 0 and three lines on
    // the resulting state; registering z gives NOT HANDLED and the same three lines; the update
    // gives the last one, where active=0 means that the change is not passed on. The address is
    // printed with the same %p format, as it differs from run to run.
    const std::vector<std::string> expected = {"performRegisterUIParam 0 .p " + std::string(address),
        "param .p is absent or inactive", "param knob.p is inactive", "checkUIParamActivity active=0 disable=1",
        "performRegisterUIParam NOT HANDLED knob.z", "param .p is absent or inactive", "param knob.p is inactive",
        "checkUIParamActivity active=0 disable=1", "handleUIParam active=0"};
    ASSERT_EQ(console.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(console.lines[i], expected[i] + " // knob");
}

// The modes of the base handle: bridge mode without a bridge is inactive and holds no value,
// the simple and shared-attribute modes are active without one.
class ModeParam : public CUIParam {
public:
    // Sets the inherited mode directly, so no attributes, parent or initialisation are needed.
    explicit ModeParam(Mode m) { mode = m; }
};

TEST(UIParamBase, ActivityFollowsTheMode)
{
    struct Case {
        CUIParam::Mode mode;
        bool active;
    } cases[] = {{CUIParam::BridgeMode, false}, {CUIParam::SimpleMode, true}, {CUIParam::SharedAttributeMode, true}};
    for (const Case& c : cases) {
        ModeParam p(c.mode);
        EXPECT_EQ(p.checkActiveState(), c.active) << c.mode;
        EXPECT_EQ(p.getRawDataValue(0, 0), nullptr);
        CBuffer<unsigned char, 48> data;
        // Moving raw data through a handle without a bridge returns 0, so the caller gets no error
        // although there is nowhere to store the data.
        EXPECT_EQ(p.moveRawDataValue(0, 0, data), 0);
    }
    ModeParam p(CUIParam::SimpleMode);
    // Changes nest by counting: the depth goes 1, 2 on the starts, then 1, 0 on the finishes, and
    // stays at 0 on the extra one.
    p.startChange(true, -1, nullptr);
    p.startChange(true, -1, nullptr);
    EXPECT_EQ(p.getChangeDepth(), 2);
    p.finishChange();
    p.finishChange();
    p.finishChange(); // an unbalanced close never goes below zero
    EXPECT_EQ(p.getChangeDepth(), 0);
}

// An owner that is no object cannot match paths.
class LooseOwner : public CUIParamUpdateHandler {};

TEST_F(ParamOwners, SlotModeOwnerMustBeAnObject)
{
    LooseOwner loose;
    // Registering a slot is what puts this owner into slot mode, where the handle's path has to be
    // resolved from the owner as an object. The mismatch comes back as an error from registration.
    loose.registerUIParam(CString(".p"), true);
    auto* owner = make<FixtureOwner>(root, "test:owner", "knob");
    auto* p = make<FixtureParam>(owner, "test:param", "p");
    EXPECT_EQ(firstLine(loose.performRegisterParam(p)), "Not an object.");
}

} // namespace
} // namespace lumo::objtest
