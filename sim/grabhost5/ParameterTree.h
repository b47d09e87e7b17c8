#pragma once
// The host's parameter tree of a design: HostParameterInfoNode records that the host owns
// and hands out through Fg_getParameterInfo.

#include <vexa/host_api.h>

#include <deque>
#include <string>
#include <vector>

#include "Design.h"

namespace vexa::sim {

class ParameterTree {
public:
    explicit ParameterTree(const Design& design);
    ParameterTree(const ParameterTree&) = delete;
    ParameterTree& operator=(const ParameterTree&) = delete;

    // The first top-level group; top-level groups are chained by `next`.
    HostParameterInfoNode* root() const { return root_; }

private:
    char* keep(const std::string& text);
    HostParameterInfoNode* newNode();
    void fillParameter(HostParameterInfoNode* n, const DesignParam& p);

    std::deque<HostParameterInfoNode> nodes_;
    std::deque<std::string> texts_;
    std::deque<std::vector<HostParameterInfoNode*>> children_;
    std::deque<std::vector<char*>> textArrays_;
    std::deque<std::vector<int32_t>> valueArrays_;
    HostParameterInfoNode* root_ = nullptr;
};

} // namespace vexa::sim
