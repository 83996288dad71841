// Command names, status words and tags.
#include "cardlib/CMiscFx.h"
#include "interp/TextHelpers.h"
#include "interp/clsInterpretationDefs.h"

namespace TavroServer {

using Norvane::MiscFxClasses::CMiscFx;
using Norvane::SmartCard::CApduCommand;

namespace {
constexpr const char* kUndefinedTag = " * UNDEFINED TAG *";
}

const CommandDef* clsInterpretationDefs::FindCommand(const std::string& CLA, const std::string& INS) const {
    auto it = commandsByINS_.find(INS);
    if (it == commandsByINS_.end()) return nullptr;
    // Rows of this instruction in file order; an empty class matches any class.
    for (std::size_t i : it->second) {
        const CommandDef& d = CommandDefs[i];
        if (d.CLA.empty() || d.CLA == CLA) return &d;
    }
    return nullptr;
}

std::string clsInterpretationDefs::GetCommandName(const std::string& CLA, const std::string& INS) const {
    const CommandDef* d = FindCommand(CLA, INS);
    return d ? d->CommandName : std::string();
}

std::string clsInterpretationDefs::GetCommandName(const CApduCommand& command, int32_t nGenACCount) const {
    const std::string INS = CMiscFx::BinToHexStr(command.m_Instruction);
    std::string name = GetCommandName(CMiscFx::BinToHexStr(command.m_Class), INS);
    if (INS == "A4") {
        // Selection of the payment system directory 1PAY.SYS.DDF01: Lc 0E and
        // the name's first character "1". A SELECT without data is a file selection.
        const std::string data = command.GetCommandData();
        const bool pse = data.size() >= 12 && data.compare(8, 2, "0E") == 0 && data.compare(10, 2, "31") == 0;
        name += pse ? " PSE" : " Definition File";
    } else if (INS == "B2") {
        name += " SFI " + std::to_string(command.m_P2 >> 3) + " Record " + std::to_string(command.m_P1);
    } else if (INS == "AE") {
        switch (nGenACCount) {
            case 0: name += " - First issuance"; break;
            case 1: name += " - Second issuance"; break;
            case 2: name += " - Third issuance"; break;
            default: name += " - nth issuance"; break;
        }
    }
    return name;
}

bool clsInterpretationDefs::IsCommandTypeInput(const std::string& CLA, const std::string& INS) const {
    const CommandDef* d = FindCommand(CLA, INS);
    return d && d->APDUtype == "Input";
}

bool clsInterpretationDefs::IsCommandTypeInput(const CApduCommand& command) const {
    return IsCommandTypeInput(CMiscFx::BinToHexStr(command.m_Class), CMiscFx::BinToHexStr(command.m_Instruction));
}

std::string clsInterpretationDefs::GetSW1SW2(const std::string& SW1SW2) const {
    const SW1SW2Def* d = SW1SW2Defs.Find(SW1SW2);
    return d ? d->Description : std::string();
}

std::string clsInterpretationDefs::GetSW1SW2(int32_t SW1SW2) const { return GetSW1SW2(CMiscFx::BinToHexStr(SW1SW2)); }

std::string clsInterpretationDefs::GetTagName(const std::string& Tag) const {
    const TagDef* d = TagsDefs.Find(Tag);
    return d ? d->Name : Tag + kUndefinedTag;
}

std::string clsInterpretationDefs::GetTagName(int32_t Tag) const { return GetTagName(CMiscFx::BinToHexStr(Tag)); }

const std::string* clsInterpretationDefs::KnownTagName(std::string_view Tag) const {
    const TagDef* d = TagsDefs.Find(Tag);
    return d && !d->NamedUndefined ? &d->Name : nullptr;
}

std::string clsInterpretationDefs::GetTag(const std::string& Tag) const {
    std::string text;
    AppendTag(text, Tag);
    return text;
}

void clsInterpretationDefs::AppendTag(std::string& out, std::string_view Tag) const {
    // Every element of every analysed response comes here: one look-up, and
    // no name text built only to be searched again or copied.
    out += Tag;
    if (const std::string* name = KnownTagName(Tag)) {
        out += ' ';
        out += *name;
    } else {
        out += kUndefinedTag;
    }
}

std::string clsInterpretationDefs::GetTag(int32_t Tag) const { return GetTag(CMiscFx::BinToHexStr(Tag)); }

std::string clsInterpretationDefs::GetTagDesc(const std::string& Tag) const {
    const TagDescDef* d = TagsDescDefs.Find(Tag);
    return d ? d->Description : std::string("Tag Description Not Found");
}

std::string clsInterpretationDefs::GetTagDesc(int32_t Tag) const { return GetTagDesc(CMiscFx::BinToHexStr(Tag)); }

}  // namespace TavroServer
