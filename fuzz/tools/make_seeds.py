#!/usr/bin/env python3
"""Makes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from the
sample scripts and host log in samples/, the default definition files in
defs/TermDef/ and the public EMV exchanges in ../shared/fixtures/emv-traces/.

Usage: fuzz/tools/make_seeds.py --tavro build/default/app/tavro \
           --recorder build/fuzz/fuzz/fuzz_record_upload [--fixtures DIR]

The tavro binary gives the test file areas of the sample scripts (tavro encode)
and short enciphered texts (tavro encrypt); the recorder (fuzz/tools/
record_upload.cpp) the card's replies to an upload after a transaction with the
simulator-card model, and the record that upload read (build it with
`cmake --build build/fuzz --target fuzz_record_upload`). Existing seed folders
are replaced; the seeds come out the same each time.
"""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
CORPUS = ROOT / "fuzz" / "corpus"
DEFS = ROOT / "defs" / "TermDef"
SCRIPTS = ROOT / "samples" / "scripts"
SECTION = "\n====\n"


def plain_scripts():
    return sorted(p for p in SCRIPTS.glob("sample[0-9]*.txt") if not p.name.endswith(".enc.txt"))


def trace_pairs(fixtures):
    """(file name, command hex, response hex) of every C:/R: pair."""
    pairs = []
    for path in sorted(fixtures.glob("*.txt")):
        command = None
        for line in path.read_text().splitlines():
            data = line.split("    #")[0].strip()
            if data.startswith("C:"):
                command = data[2:].strip()
            elif data.startswith("R:") and command is not None:
                pairs.append((path.name, command, data[2:].strip()))
                command = None
    return pairs


def write(folder, name, text):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(text.encode("latin-1") if isinstance(text, str) else text)


def fresh(name):
    folder = CORPUS / name
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    return folder


def apdu_seeds(pairs):
    folder = fresh("apdu")
    commands = []
    for _, command, _ in pairs:
        if command not in commands:
            commands.append(command)
    for script in plain_scripts():
        for line in script.read_text(encoding="latin-1").splitlines():
            if line.startswith("* > EXPECT TERMINAL COMMAND DATA >"):
                command = line.split(">")[-1].strip()
                if command and command not in commands:
                    commands.append(command)
    for i, command in enumerate(commands[:120]):
        write(folder, f"command-{i:03d}", command)
    # Refusals: odd length, not hex, too short, Lc past the data.
    for i, bad in enumerate(["00A404000", "00A4040G", "00A4", "00A4040007A0000000", "00A4040000AA"]):
        write(folder, f"refused-{i}", bad)


def definition_seeds():
    for target, file in [("command_def", "Command.def"), ("sw1sw2_def", "SW1SW2.def"), ("tags_def", "Tags.def"),
                         ("tagsdesc_def", "TagsDesc.def"), ("taginter_def", "TagInter.def"), ("prim_def", "Prim.def"),
                         ("schemes_def", "Schemes.def")]:
        folder = fresh(target)
        text = (DEFS / file).read_bytes()
        write(folder, "default", text)
        lines = text.split(b"\n")
        write(folder, "first-lines", b"\n".join(lines[:40]) + b"\n")
        write(folder, "crlf", b"\r\n".join(lines[:40]))


def tag_inter_pairs():
    lines = [l for l in (DEFS / "TagInter.def").read_text(encoding="latin-1").splitlines()
             if l.strip() and not l.startswith("*")]
    return [(lines[i], lines[i + 1]) for i in range(0, len(lines) - 1, 2)]


def tlv_seeds(pairs):
    folder = fresh("analyse_tlv")
    tags = [l for l in (DEFS / "Tags.def").read_text(encoding="latin-1").splitlines()
            if l.strip() and not l.startswith("*")]
    inter = tag_inter_pairs()
    prim = (DEFS / "Prim.def").read_text(encoding="latin-1")
    seen = set()
    n = 0
    for _, command, response in pairs:
        data = response[:-4]
        if len(data) < 4 or data in seen:
            continue
        seen.add(data)
        # A small dictionary of the tags whose digits appear in the data, so that
        # each seed stays short; the first two interpretation files it names
        # become A.txt and B.txt.
        tag_lines = [l for l in tags if l.split(" ")[0] in data]
        files = {}
        inter_lines = []
        for tag, source in inter:
            if tag not in data and not tag.isalpha():
                continue
            if source.startswith("FILE="):
                name = source[5:]
                if name not in files and len(files) < 2:
                    files[name] = "AB"[len(files)] + ".txt"
                source = "FILE=" + files[name] if name in files else "NONE"
            inter_lines += [tag, source, ""]
        contents = [(DEFS / name).read_text(encoding="latin-1") if (DEFS / name).exists() else ""
                    for name in list(files)[:2]]
        contents += [""] * (2 - len(contents))
        sections = ["\n".join(tag_lines) + "\n", "\n".join(inter_lines), contents[0], contents[1], prim, command, data]
        write(folder, f"pair-{n:03d}", SECTION.join(sections))
        n += 1
        if n >= 60:
            break


def tlv_tree_seeds(pairs):
    """The response data of the traces as bytes, and a few malformed ends."""
    folder = fresh("tlv_tree")
    seen = set()
    for _, _, response in pairs:
        data = response.replace(" ", "")[:-4]
        if len(data) < 4 or data in seen or len(seen) >= 60:
            continue
        write(folder, f"data-{len(seen):03d}", bytes.fromhex(data))
        seen.add(data)
    write(folder, "cut-template", bytes.fromhex("6F1A8407A000"))
    write(folder, "indefinite-length", bytes.fromhex("70805A011200"))
    write(folder, "deep", bytes.fromhex("E104E102E100"))


def run_tavro(tavro, *args, env=None):
    return subprocess.run([str(tavro), *args], check=True, capture_output=True, text=True, env=env).stdout


def decrypt_seeds(tavro):
    folder = fresh("decrypt_text")
    key = (SCRIPTS / "sample-script-key.txt").read_text().strip()
    write(folder, "sample1", key + "\n" + (SCRIPTS / "sample1-pse-dda-online.enc.txt").read_text())
    env = dict(os.environ, TAVRO_SCRIPT_KEY=key)
    with tempfile.TemporaryDirectory() as tmp:
        for i, text in enumerate(["", "A", "1234567", "12345678", "line one\r\nline two\n"]):
            plain = pathlib.Path(tmp) / "plain.txt"
            plain.write_text(text)
            write(folder, f"short-{i}", key + "\n" + run_tavro(tavro, "encrypt", str(plain), env=env))
    write(folder, "short-key", "4B4553\n0011223344556677")
    write(folder, "odd-digits", key + "\n0011223344556677F")


def script_seeds():
    folder = fresh("write_test_file")
    for script in plain_scripts():
        shutil.copyfile(script, folder / script.name)


def decode_seeds(tavro):
    folder = fresh("decode_test_file")
    # A signature position and signature that a card keeps for an Internal
    # Authenticate entry.
    d022 = "0064" + "5A" * 70 + "9000"
    with tempfile.TemporaryDirectory() as tmp:
        for script in plain_scripts():
            out = run_tavro(tavro, "encode", "--defs-dir", str(DEFS), str(script),
                            env=dict(os.environ, KESTRIX50_HOME=tmp))
            areas = {}
            current = None
            for line in out.splitlines():
                if line.startswith("Input area:"):
                    current = "I"
                elif line.startswith("Output area:"):
                    current = "O"
                elif current and re.match(r"^    [0-9A-F]{4}  [0-9A-F]+$", line):
                    areas[current] = areas.get(current, "") + line.split()[1]
                elif not line.startswith("    "):
                    current = None
            for kind, area in areas.items():
                write(folder, f"{script.stem}-{kind}", kind + area + "\n" + d022 + "\n")


def host_log_seeds():
    folder = fresh("host_log")
    log = (ROOT / "samples" / "hostlogs" / "acquirer-session.html").read_text(encoding="latin-1")
    write(folder, "acquirer-session.html", log)
    lines = log.splitlines()
    write(folder, "first-messages.html", "\n".join(lines[:60]) + "\n</BODY>\n")
    write(folder, "crlf.html", "\r\n".join(lines[:60]))


def upload_seeds(recorder):
    read_card = fresh("read_card")
    prepare_log = fresh("prepare_log")
    runs = [(script, "07.05", "T1") for script in plain_scripts()]
    # The T=0 applet, and the older record layout of the 07.x9 cards.
    runs += [(SCRIPTS / "sample2-t0-enciphered-pin.txt", "07.05", "T0"),
             (SCRIPTS / "sample2-t0-enciphered-pin.txt", "07.09", "T0")]
    with tempfile.TemporaryDirectory() as tmp:
        for script, version, protocol in runs:
            name = f"{script.stem}-{version}-{protocol}"
            subprocess.run([str(recorder), str(script), version, protocol, str(read_card / name),
                            str(prepare_log / name)], check=True, env=dict(os.environ, KESTRIX50_HOME=tmp))


def script_text_seeds():
    folder = fresh("script_text")
    key = (SCRIPTS / "sample-script-key.txt").read_text().strip()
    write(folder, "sample1-enc", key + "\n" + (SCRIPTS / "sample1-pse-dda-online.enc.txt").read_text())
    for script in plain_scripts()[:2]:
        write(folder, script.stem, "\n" + script.read_text(encoding="latin-1"))
    write(folder, "no-end-mark", "\n***** Kestrix Terminal Test Script\n* > EXPECT TERMINAL COMMAND DATA > 00A4\n")


def def_files_list_seeds():
    folder = fresh("def_files_list")
    write(folder, "all", "".join(f"{name}=D:\\Defs\\{name}\r\n" for name in
                                 ["Command.def", "CommData.def", "Prim.def", "SW1SW2.def", "TagInter.def", "Tags.def",
                                  "TagsDesc.def"]))
    write(folder, "mixed", "Tags.def=/opt/defs/Tags.def=old\nUnknown.def=x\n\rTagInter.def=\nPrim.def")


def rtf_text_seeds():
    folder = fresh("rtf_text")
    write(folder, "plan", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                          "\\f0\\fs20 Step 1: \\b present the card\\b0 ,\\par \\i then\\i0  enter PIN \\'a3\\u8364?\\par}")
    write(folder, "escapes", "{\\rtf1 \\{braces\\} and \\\\ backslash{\\*\\generator x;}\\line next\\tab end}")
    write(folder, "cut", "{\\rtf1{\\b bold {\\i nested")
    write(folder, "plain", "Not RTF at all\nsecond line\r\nthird")


def campaign_plan_seeds():
    folder = fresh("campaign_plan")
    write(folder, "sample-plan", (ROOT / "samples" / "plans" / "contact-acceptance.toml").read_text())
    write(folder, "host-criteria", 'title = "t"\n[[case]]\nid = "A"\nname = "a"\nscript = "x.txt"\n'
                                   'host = { trace_number = "000101", from = "12240900", to = "12241000" }\n')
    write(folder, "cut", 'title = "t"\n[[case]]\nid = "A\nname = [1, 2')


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tavro", required=True, type=pathlib.Path, help="a built tavro binary")
    parser.add_argument("--recorder", required=True, type=pathlib.Path, help="a built fuzz_record_upload")
    parser.add_argument("--fixtures", type=pathlib.Path, default=ROOT / "tests" / "fixtures" / "emv-traces")
    args = parser.parse_args()
    pairs = trace_pairs(args.fixtures)
    apdu_seeds(pairs)
    definition_seeds()
    tlv_seeds(pairs)
    tlv_tree_seeds(pairs)
    decrypt_seeds(args.tavro)
    script_seeds()
    decode_seeds(args.tavro)
    host_log_seeds()
    upload_seeds(args.recorder)
    script_text_seeds()
    def_files_list_seeds()
    rtf_text_seeds()
    campaign_plan_seeds()


if __name__ == "__main__":
    main()
