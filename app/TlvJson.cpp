#include "app/TlvJson.h"

#include <utility>
#include <vector>

#include "app/JsonText.h"
#include "interp/TlvTree.h"

namespace TavroApp {

namespace {

using TavroServer::TlvNode;
using Members = std::vector<std::pair<std::string, std::string>>;

std::string NodeJson(const TavroServer::clsInterpretationDefs& defs, const TlvNode& node) {
    const std::string* name = defs.KnownTagName(node.tag);
    Members members{{"offset", std::to_string(node.offset)},
                    {"tag", JsonString(node.tag)},
                    {"name", name ? JsonString(*name) : "null"},
                    {"length", std::to_string(node.length)},
                    {"constructed", node.constructed ? "true" : "false"}};
    if (node.constructed) {
        std::vector<std::string> children;
        children.reserve(node.children.size());
        for (const TlvNode& child : node.children) children.push_back(NodeJson(defs, child));
        members.emplace_back("children", JsonArray(children));
    } else {
        members.emplace_back("value", JsonString(node.value));
    }
    return JsonObject(members);
}

}  // namespace

Members TlvJsonMembers(const TavroServer::clsInterpretationDefs& defs, const std::string& data,
                       const std::string& command, const std::string& analysis) {
    const char* notTlv = TavroServer::clsInterpretationDefs::NotTlvReason(data, command);
    std::vector<std::string> elements;
    std::string stop = "null";
    if (!notTlv) {
        const TavroServer::TlvTree tree = TavroServer::DecodeTlvTree(data);
        for (const TlvNode& node : tree.elements) elements.push_back(NodeJson(defs, node));
        if (tree.stop)
            stop =
                JsonObject({{"offset", std::to_string(tree.stop->offset)}, {"reason", JsonString(tree.stop->reason)}});
    }
    return Members{{"data", JsonString(data)},
                   {"command", command.empty() ? "null" : JsonString(command)},
                   {"notTlv", notTlv ? JsonString(notTlv) : "null"},
                   {"elements", JsonArray(elements)},
                   {"stop", stop},
                   {"analysis", JsonString(analysis)}};
}

}  // namespace TavroApp
