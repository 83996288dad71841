#include "app/DefOptions.h"
#include "app/InputFile.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "core/BoundedRead.h"
#include "core/DataRoot.h"
#include "core/Settings.h"
#include "interp/DefinitionFiles.h"

namespace TavroApp {

namespace fs = std::filesystem;
using TavroServer::DefinitionPaths;

const std::set<std::string>& DefValuedOptions() {
    static const std::set<std::string> names = {"defs", "defs-dir"};
    return names;
}

const std::set<std::string>& DefFlags() {
    static const std::set<std::string> names = {"verbose"};
    return names;
}

const char* DefOptionsHelp() {
    return "  --defs LISTFILE     paths of definition files, one \"<name>=<path>\" line each, as the\n"
           "                      host's SetDefFiles list (names: Command.def, CommData.def, Prim.def,\n"
           "                      SW1SW2.def, TagInter.def, Tags.def, TagsDesc.def); the files not\n"
           "                      listed come from the default folder\n"
           "  --defs-dir DIR      the default folder is DIR instead of the data root's TermDef/, and\n"
           "                      the interpretation files that TagInter.def names are read from DIR\n"
           "  --verbose           list the definition lines that could not be read on standard error\n"
           "Without --defs-dir the data root's TermDef/ (KESTRIX50_HOME, else the setting DataRoot,\n"
           "else ~/.local/share/Kestrix50) is used, and the default files it lacks are copied into it.\n";
}

std::string ReadDefinitionList(const Args& args, const std::string& path) {
    AtMostOneStandardInput(args);
    if (!IsReadableInput(path)) throw std::runtime_error("definition list '" + path + "' not found");
    return ReadInput(path, Tavro::kDefinitionList);
}

namespace {

bool Missing(const std::string& path) {
    std::error_code ec;
    return !fs::is_regular_file(path, ec);
}

}  // namespace

std::unique_ptr<TavroServer::clsInterpretationDefs> LoadDefinitions(const Args& args, const char* command,
                                                                    TavroServer::DefinitionTables tables) {
    fs::path dir;
    if (auto d = args.Value("defs-dir")) {
        dir = *d;
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) throw std::runtime_error("--defs-dir " + dir.string() + " is not a folder");
    } else {
        // The settings (and the toolkit under them) are made only when the
        // data root is one of them: lookup and tlv read no other setting.
        const Tavro::MemorySettings unread;
        dir = Tavro::DataRootNeedsNoSettings() ? Tavro::TermDefDir(unread)
                                               : Tavro::TermDefDir(*Tavro::MakeUserSettings());
        Tavro::SeedTermDef(dir, Tavro::DefaultDefsDir());
    }
    const std::string dirText = Tavro::DirText(dir);
    const auto list = args.Value("defs");
    const DefinitionPaths paths = list ? TavroServer::ApplyDefFilesList(ReadDefinitionList(args, *list), dirText)
                                       : TavroServer::DefaultDefinitionPaths(dirText);

    auto defs = std::make_unique<TavroServer::clsInterpretationDefs>(dir);
    if (TavroServer::ReadDefinitionFiles(*defs, paths, tables) != 0) {
        // Only these four stop the reading (a missing Command.def or Prim.def does not).
        for (const std::string* p : {&paths.SW1SW2Def, &paths.TagsDef, &paths.TagsDescDef, &paths.TagInterDef})
            if (Missing(*p)) throw std::runtime_error("definition file " + *p + " not found");
        throw std::runtime_error("the definition files could not be read");
    }
    for (const std::string* p : {&paths.CommandDef, &paths.PrimDef})
        if (Missing(*p)) std::fprintf(stderr, "tavro %s: note: %s not found, read as empty\n", command, p->c_str());
    if (args.Has("verbose")) {
        for (const auto& issue : defs->DefinitionIssues()) {
            if (issue.Line > 0)
                std::fprintf(stderr, "%s:%d: %s\n", issue.File.c_str(), issue.Line, issue.Reason.c_str());
            else std::fprintf(stderr, "%s: %s\n", issue.File.c_str(), issue.Reason.c_str());
        }
    }
    return defs;
}

}  // namespace TavroApp
