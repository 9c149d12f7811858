#pragma once
// The channel descriptor of the graph: one channel's identity and, for the current sub-block,
// its pooled sample block. The same record serves as a node's output descriptor, an input
// port's channel record and a port data object's channel entry; count means something else in
// each (see below).
namespace lumo {

struct CAudioBlock {
    // Output port x 16 + channel number (0 to 15 in the low four bits).
    int id = 0;
    // A second key carried unchanged from source to consumer and compared with id when a
    // consumer looks a channel up (0 for the host's input channels); also called the group.
    int tag = 0;
    // Samples of latency the channel's signal carries.
    int latency = 0;
    // In an input port's channel record: the number of sources combined into the channel. In a
    // port data object's entry: the source's output port, id / 16 (also called the bank).
    int count = 0;
    // The node's chain of records that combine several sources.
    CAudioBlock* next = nullptr;
    // The channel's block for the current sub-block (a pooled block's data), or null.
    double* data = nullptr;
};

} // namespace lumo
