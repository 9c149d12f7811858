#pragma once
// Hand-wired sources for the graph's input tests: a port data object put straight into a
// node's input port with a channel configuration, and blocks of known samples published into
// it, as an upstream node would. Also the pool's free-block total, to check that every block a
// sub-block took went back.
#include "ProcessTestSupport.h"

#include "CAudioProcessPortDataDelayer.h"

#include <functional>
#include <vector>

namespace lumo::processtest {

inline CAudioBlock descriptor(int id, int tag, int latency)
{
    CAudioBlock d;
    d.id = id;
    d.tag = tag;
    d.latency = latency;
    return d;
}

// One upstream connection into port `port` of node, serving the source's output port srcPort.
class CHandSource {
public:
    CHandSource(CAudioProcessBase* node, int port, int srcPort = 0) : node(node)
    {
        portData = new CAudioProcessPortData(srcPort, &node->configChangeCount);
        node->getInputPort(port)->portDataObjs.add(portData);
        node->updatePortDataObjsList();
    }

    void announce(double rate, const std::vector<CAudioBlock>& descriptors)
    {
        portData->initConfig(rate, descriptors.data(), static_cast<int>(descriptors.size()));
    }

    // Every announced entry gets a fresh block of length samples, sample i of entry e being
    // value(e, i); length 0 publishes null blocks.
    void publish(int length, const std::function<double(int, int)>& value)
    {
        for (int e = 0; e < portData->channelCount; ++e) {
            double* block = nullptr;
            if (length > 0) {
                block = node->blockManager->allocSamples(length).data();
                for (int i = 0; i < length; ++i)
                    block[i] = value(e, i);
            }
            portData->channels[e].data = block;
        }
        portData->blockLength = length;
    }

    CAudioProcessBase* node;
    CAudioProcessPortData* portData;
};

// Blocks waiting on the free lists of a pool, over every class.
inline int freeBlocks(const CDSPBlockManager* pool)
{
    int n = 0;
    for (int c = 0; c < CDSPBlockManager::ClassCount; ++c)
        n += pool->freeCount(c);
    return n;
}

// The samples of a block (empty for null).
inline std::vector<double> samples(const double* block, int length)
{
    return block != nullptr ? std::vector<double>(block, block + length) : std::vector<double>();
}

} // namespace lumo::processtest
