#pragma once
// What the engine's audio interface asks of the instance core: the channel counts, the sample
// rate, the host's touch of parameter edits and the import of channel labels. The instance core
// implements it and installs itself after its initialisation; until then the interface reports
// its defaults.
namespace lumo {

class CAudioParam;

class CAudioInterfaceDataProvider {
public:
    virtual ~CAudioInterfaceDataProvider() = default;

    virtual int getInternalChannelCount() const = 0;
    virtual int getGroupCount() const = 0;
    virtual int getInputChannelCount() const = 0;
    virtual int getOutputChannelCount() const = 0;
    virtual int getSidechainChannelCount() const = 0;
    virtual double getSampleRate() const = 0;
    // Opens and closes the host's touch of one element of a parameter.
    virtual void beginParamEdit(CAudioParam* param, int group, int element) = 0;
    virtual void endParamEdit(CAudioParam* param, int group, int element) = 0;
    // Takes the channel labels from the host.
    virtual void importChannelLabels() = 0;
};

} // namespace lumo
