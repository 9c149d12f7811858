#pragma once
// The editor-side receiver of the visualisation updates: "start-viz", "stop-viz",
// "clear-client", "viz-data" and "export-slot-names". The audio interface client forwards them
// while a processor is set (the editor's visualisation exchange).
namespace lumo {

class CInputStream;

class CAudioInterfaceVizProcessor {
public:
    virtual ~CAudioInterfaceVizProcessor() = default;

    virtual void startViz() = 0;
    virtual void stopViz() = 0;
    virtual void clearViz() = 0;
    // Each reads its whole payload from stream.
    virtual long onVizData(CInputStream& stream) = 0;
    virtual long onExportSlotNames(CInputStream& stream) = 0;
};

} // namespace lumo
