/*
 * Turns the command line into a ReplayOptions and then checks that the options fit what was asked
 * for. ParseReplayOptions walks the arguments once, tries each as a switch, then as an option with
 * a value, and takes what is left as input. Accepted options are noted in given under the spelling
 * the mode table uses, and those meant for a benchmark's sequences are also copied as typed into
 * sequenceArgs. Given and CheckOptionsApply read given, so they need a finished parse, and the
 * caller settles the mode in between.
 */
#include "replay/ReplayOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "mot/BenchmarkLayout.h"

namespace veduz_tools {

const char kReplayUsage[] =
    "Usage: veduz-replay [options] [INPUT]\n"
    "Feeds detections frame by frame through libVeDuz.so, as a camera host does, and writes\n"
    "the tracked objects as MOTChallenge result files, one per class, with a track timeline.\n"
    "\n"
    "INPUT   a MOTChallenge sequence directory (seqinfo.ini, det/det.txt, optional gt/gt.txt)\n"
    "        or one detection file (frame,id,left,top,width,height,conf,...); without INPUT,\n"
    "        the built-in synthetic scene of people, cats and dogs with its ground truth.\n"
    "\n"
    "  -o, --output DIR      output directory (default: veduz-replay-out)\n"
    "  --library PATH        library to load (default: libVeDuz.so beside the tool, in the\n"
    "                        build tree or the installed lib/, else on the loader's path)\n"
    "  --label N             class label of every detection row: 1 human (default), 2 cat, 3 dog\n"
    "  --class-column K      1-based column that holds each row's class label instead\n"
    "  --gt FILE             ground truth to score against (default: the sequence's gt/gt.txt)\n"
    "  --gt-format F         auto (default), mot15, mot17 (also MOT16), mot20 or labels\n"
    "  --no-preproc          score every ground-truth class of mot17/mot20 and keep result\n"
    "                        boxes on distractors (the official evaluator's DO_PREPROC False)\n"
    "  --threshold T         IoU from which CLEAR-MOT and identity pair boxes (default 0.5)\n"
    "  --size WxH            image size when no seqinfo.ini gives one (at most 8192x8192)\n"
    "  --box-format F        columns 3-6 of the detection file: tlwh (left,top,width,height;\n"
    "                        the default) or tlbr (left,top,right,bottom)\n"
    "  --seed N              detector noise seed of the synthetic scene (default 7)\n"
    "  --write-scene DIR     also write the synthetic scene as a sequence directory\n"
    "  --debuglog            library debug log on\n"
    "  --time                library step timing on\n"
    "  --systrace            library trace sections on, written to the trace file\n"
    "  --dump                library frame dumps on; this run's dumps are moved from\n"
    "                        /data/vendor/camera/mot/exifData to OUTPUT/dumps/\n"
    "  --property KEY=VALUE  any other library property for the run (repeatable)\n"
    "  --log FILE            library log file (default: OUTPUT/<sequence>.log)\n"
    "  --trace FILE          trace-marker file (default: OUTPUT/<sequence>.trace)\n"
    "  --no-progress         no progress bar\n"
    "  --score RESULT        score an existing result file against --gt, or against INPUT's\n"
    "                        ground truth; the library is not run. RESULT may be a tracker\n"
    "                        folder (RESULT/data/<seq>.txt) scored against a benchmark INPUT,\n"
    "                        or a folder of tracker folders (trackers/<benchmark>), each scored\n"
    "  --json FILE           also write every figure and count as JSON\n"
    "  --csv FILE            also write the table rows as CSV\n"
    "  --events FILE         also write every error event (identity switches, fragmentations,\n"
    "                        false-positive and missed runs, identity matches) as CSV, and\n"
    "                        them in the JSON under each sequence and class\n"
    "  --report              also write OUTPUT/<sequence>.report.html (a benchmark:\n"
    "                        report.html), one page with the figures, a frame viewer, a\n"
    "                        timeline and the events, that opens from disk in a browser\n"
    "  --report-images       --report with the sequence's images embedded in the page\n"
    "  --trackeval-files     also write the official evaluator's own files, <class>_summary.txt\n"
    "                        and <class>_detailed.csv, into the tracker folder (OUTPUT for a\n"
    "                        replay, the folder above data/ of a scored result file)\n"
    "  --name NAME           sequence name for outputs and results (default: seqinfo.ini's,\n"
    "                        or the result file's name with --score)\n"
    "\n"
    "Whole benchmarks: INPUT is a ground-truth folder with seqmaps/<benchmark>.txt and\n"
    "<benchmark>/<seq>/; every listed sequence is replayed in a process of its own and the\n"
    "results go to OUTPUT/<tracker>/data/<seq>.txt.\n"
    "  --benchmark NAME      the seqmap to use, e.g. MOT17-train (default: the only one)\n"
    "  --sequences A,B,...   only these sequences of the seqmap\n"
    "  --tracker NAME        tracker folder name of the results (default: veduz)\n"
    "  -j, --jobs N          sequences run at once (default: one per core)\n"
    "  --combine FILE...     merge result JSON files of separate runs into the combined figures\n"
    "  --allow-mixed         with --combine: results of different trackers or libraries too\n"
    "  -h, --help            this text\n"
    "  --version             the tool's version\n"
    "\n"
    "Exit status: 0 done, 1 failed (bad input, library error), 2 bad command line.\n";

namespace {

// Reads a whole decimal number and leaves *value alone on failure. strtol skips leading blanks and
// takes a plus sign, so those pass, while "12x" stops at the x and fails. Low and high have to fit
// an int, or the final cast could change the number.
bool ParseInt(const std::string& text, long low, long high, int* value)
{
    // On empty text strtol returns 0 with end at the terminator, which would pass as a zero
    // wherever the range includes it.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // strtol clamps a number too large for long to the largest long. Where long has 32 bits that
    // is 2147483647, a value --label accepts, so the range test alone would let the overflow
    // through; errno, cleared above, tells the two apart.
    if (*end != '\0' || errno == ERANGE || parsed < low || parsed > high) return false;
    *value = static_cast<int>(parsed);
    return true;
}

// "A,B,...": plain names, none twice.
Status ParseSequenceList(const std::string& value, std::vector<std::string>* names)
{
    names->clear();
    std::size_t start = 0;
    while (start <= value.size()) {
        // Without a further comma find gives npos, which min turns into the end of the text. "A,B"
        // has size 3: the first pass cuts at 1, the second runs from 2 to 3, and start 4 ends the
        // loop. The <= above also hands the empty piece after a trailing comma to IsPlainName.
        const std::size_t comma = std::min(value.find(',', start), value.size());
        const std::string name = value.substr(start, comma - start);
        if (!IsPlainName(name))
            return Status::Error("--sequences must list plain sequence names, got '" + value + "'");
        if (std::find(names->begin(), names->end(), name) != names->end())
            return Status::Error("--sequences lists '" + name + "' twice");
        names->push_back(name);
        start = comma + 1;
    }
    return Status::Ok();
}

// A number in (0, 1].
bool ParseFraction(const std::string& text, double* value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    // The range is tested as a negated condition because strtod also reads "nan", for which both
    // comparisons are false; parsed <= 0 || parsed > 1 would let it pass. Infinity fails the upper
    // bound.
    if (*end != '\0' || errno == ERANGE || !(parsed > 0 && parsed <= 1)) return false;
    *value = parsed;
    return true;
}

bool ParseSize(const std::string& text, int* width, int* height)
{
    const auto x = text.find('x');
    // Cuts at the first x, so "1920x1080" gives 1920 and 1080, and "1920x1080x3" fails because
    // "1080x3" is no number. Width is already stored when the height turns out bad, so the outputs
    // count only when the result is true.
    return x != std::string::npos && ParseInt(text.substr(0, x), 2, kMaxImageSide, width) &&
           ParseInt(text.substr(x + 1), 2, kMaxImageSide, height);
}

// Pairs each switch with the library property that ApplyFlag sets to "1". A new row also needs one
// in kOptionModes, or the switch would be accepted in modes where it has no effect.
const char* const kSwitchKeys[][2] = {
    {"--debuglog", "vendor.camera.vrl.mot.debuglog.enable"},
    {"--time", "vendor.camera.vrl.mot.time.enable"},
    {"--systrace", "vendor.camera.vrl.mot.systrace.enable"},
    {"--dump", "vendor.camera.vrl.mot.dumpfile.enable"},
};

// Switch options that take no value; false if name is none of them.
bool ApplyFlag(const std::string& name, ReplayOptions* o)
{
    for (const auto& entry : kSwitchKeys) {
        if (name != entry[0]) continue;
        o->properties.emplace_back(entry[1], "1");
        if (name == "--systrace") o->systrace = true;
        if (name == "--dump") o->dump = true;
        return true;
    }
    if (name == "--no-progress") {
        o->progress = false;
        return true;
    }
    if (name == "-h" || name == "--help") {
        o->help = true;
        return true;
    }
    if (name == "--version") {
        o->version = true;
        return true;
    }
    if (name == "--combine") {
        o->combine = true;
        return true;
    }
    if (name == "--report" || name == "--report-images") {
        o->reporting.report = true;
        if (name == "--report-images") o->reporting.embedImages = true;
        return true;
    }
    if (name == "--allow-mixed") {
        o->allowMixed = true;
        return true;
    }
    if (name == "--trackeval-files") {
        o->trackEvalFiles = true;
        return true;
    }
    if (name == "--no-preproc") {
        o->input.preprocess = false;
        return true;
    }
    return false;
}

// Gate in front of ApplyValue, and the two have to agree. A name with a branch there but no entry
// here is refused as unknown, and one listed here without a branch would be accepted and its value
// dropped.
bool TakesValue(const std::string& name)
{
    static const char* const kNames[] = {
        "-o",          "--output",  "--library",    "--label", "--class-column", "--gt",
        "--gt-format", "--size",    "--box-format", "--seed",  "--write-scene",  "--property",
        "--log",       "--trace",   "--score",      "--json",  "--csv",          "--name",
        "--benchmark", "--tracker", "-j",           "--jobs",  "--threshold",    "--sequences",
        "--events"};
    for (const char* known : kNames) {
        if (name == known) return true;
    }
    return false;
}

// Options that a benchmark passes on to the run of each of its sequences.
bool IsSequenceOption(const std::string& name)
{
    static const char* const kNames[] = {
        "--library",    "--label",     "--class-column", "--gt-format", "--size",
        "--box-format", "--debuglog",  "--time",         "--systrace",  "--dump",
        "--property",   "--threshold", "--no-preproc"};
    for (const char* known : kNames) {
        if (name == known) return true;
    }
    return false;
}

// Stores one value in the field its option names. Repeating an option overwrites the earlier
// value, --sequences included since its list is cleared first; --property alone adds to what is
// there. An unlisted name falls through to Ok, which is why the caller asks TakesValue first.
Status ApplyValue(const std::string& name, const std::string& value, ReplayOptions* o)
{
    const Status bad = Status::Error("bad value for " + name + ": '" + value + "'");
    if (name == "-o" || name == "--output") {
        o->outputDir = value;
    } else if (name == "--library") {
        o->library = value;
    } else if (name == "--label") {
        // Negative labels are allowed and can be typed as "--label -1", since only a value
        // starting with two dashes counts as missing. The range is symmetric, so -2147483648 is
        // refused.
        if (!ParseInt(value, -2147483647L, 2147483647L, &o->input.label)) return bad;
    } else if (name == "--class-column") {
        // Columns 1 to 6 hold frame, id and box, so a label cannot sit there. The message writes
        // the upper bound as 10 and has to change with kMotStoredColumns.
        if (!ParseInt(value, 7, kMotStoredColumns, &o->input.classColumn)) {
            return Status::Error(name + " must be a column from 7 to 10, got '" + value + "'");
        }
    } else if (name == "--gt") {
        o->input.gtPath = value;
    } else if (name == "--gt-format") {
        if (!ParseGroundTruthFormat(value, &o->input.gtFormat)) return bad;
    } else if (name == "--box-format") {
        if (value == "tlwh") {
            o->input.boxFormat = BoxFormat::Tlwh;
        } else if (value == "tlbr") {
            o->input.boxFormat = BoxFormat::Tlbr;
        } else {
            return Status::Error("--box-format must be tlwh or tlbr, got '" + value + "'");
        }
    } else if (name == "--size") {
        if (!ParseSize(value, &o->input.width, &o->input.height)) return bad;
    } else if (name == "--seed") {
        char* end = nullptr;
        o->input.seed = std::strtoull(value.c_str(), &end, 10);
        // strtoull does not fail on "-1" but wraps it to a huge number, hence the look at the
        // first character. Empty text would otherwise count as seed 0, because end then points at
        // the terminator.
        if (value.empty() || value[0] == '-' || *end != '\0') return bad;
    } else if (name == "--write-scene") {
        o->writeScene = value;
    } else if (name == "--property") {
        const auto eq = value.find('=');
        // Cuts at the first equals sign, so "a.b=c=d" sets a.b to "c=d" and "a.b=" sets it to
        // empty text. Only a missing sign or an empty key is an error.
        if (eq == std::string::npos || eq == 0) return bad;
        o->properties.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    } else if (name == "--log") {
        o->logPath = value;
    } else if (name == "--trace") {
        o->tracePath = value;
    } else if (name == "--score") {
        o->scoreResult = value;
    } else if (name == "--json") {
        o->jsonPath = value;
    } else if (name == "--csv") {
        o->csvPath = value;
    } else if (name == "--events") {
        o->reporting.eventsPath = value;
    } else if (name == "--name" || name == "--benchmark" || name == "--tracker") {
        // These become file and folder names.
        if (!IsPlainName(value))
            return Status::Error(name + " must be a plain file name, got '" + value + "'");
        // --tracker is what remains when the name is neither of the others, so an option added to
        // the condition above needs an arm of its own here or it would overwrite the tracker name.
        std::string* field = name == "--name"        ? &o->sequenceName
                             : name == "--benchmark" ? &o->benchmark
                                                     : &o->tracker;
        *field = value;
    } else if (name == "--sequences") {
        return ParseSequenceList(value, &o->sequences);
    } else if (name == "--threshold") {
        if (!ParseFraction(value, &o->input.threshold)) {
            return Status::Error("--threshold must be a number above 0 and at most 1, got '" +
                                 value + "'");
        }
    } else if (name == "-j" || name == "--jobs") {
        // Zero, the default that means one per core, is below the range and cannot be typed;
        // leaving the option out is the way to ask for it.
        if (!ParseInt(value, 1, 1024, &o->jobs)) return bad;
    }
    return Status::Ok();
}

// The option's name as the table below knows it.
std::string LongName(const std::string& name)
{
    // Both spellings have to end up the same, or the table would miss one of them. Here the short
    // form wins, so callers of Given must ask for "-o" and "-j".
    if (name == "--output") return "-o";
    if (name == "--jobs") return "-j";
    return name;
}

// Modes as bits, for the table of where each option means something.
constexpr unsigned Bit(ReplayMode mode)
{
    // Enumerators count from 0, so Scene is 1, Sequence 2, Benchmark 4, ScoreFile 8, ScoreFolder
    // 16 and Combine 32. That makes kReplays 7 and kScores 24, with Combine in neither.
    return 1u << static_cast<unsigned>(mode);
}
constexpr unsigned kScene = Bit(ReplayMode::Scene);
constexpr unsigned kSequence = Bit(ReplayMode::Sequence);
constexpr unsigned kBenchmark = Bit(ReplayMode::Benchmark);
constexpr unsigned kScores = Bit(ReplayMode::ScoreFile) | Bit(ReplayMode::ScoreFolder);
constexpr unsigned kReplays = kScene | kSequence | kBenchmark;

// Options missing here (--no-progress, --json, --csv) mean something in
// every mode.
const struct {
    const char* name;
    unsigned modes;
} kOptionModes[] = {
    {"-o", kReplays | kScores},
    {"--library", kReplays},
    {"--label", kSequence | kBenchmark | kScores},
    {"--class-column", kSequence | kBenchmark},
    {"--gt", kSequence | Bit(ReplayMode::ScoreFile)},
    {"--gt-format", kSequence | kBenchmark | kScores},
    {"--size", kSequence | kBenchmark},
    {"--box-format", kSequence | kBenchmark},
    {"--seed", kScene},
    {"--write-scene", kScene},
    {"--debuglog", kReplays},
    {"--time", kReplays},
    {"--systrace", kReplays},
    {"--dump", kReplays},
    {"--property", kReplays},
    {"--log", kScene | kSequence},
    {"--trace", kScene | kSequence},
    {"--name", kScene | kSequence | Bit(ReplayMode::ScoreFile)},
    {"--benchmark", kBenchmark | Bit(ReplayMode::ScoreFolder)},
    {"--tracker", kBenchmark},
    {"-j", kBenchmark},
    {"--score", kScores},
    {"--combine", Bit(ReplayMode::Combine)},
    {"--threshold", kReplays | kScores},
    {"--no-preproc", kSequence | kBenchmark | kScores},
    {"--trackeval-files", kReplays | kScores},
    {"--sequences", kBenchmark | Bit(ReplayMode::ScoreFolder)},
    {"--allow-mixed", Bit(ReplayMode::Combine)},
    {"--events", kReplays | kScores},
    {"--report", kReplays | kScores},
    {"--report-images", kReplays | kScores},
};

// Each text completes "option X does not apply to ...". There is no default label, so a compiler
// that checks enum switches can report a mode added without a text.
const char* ModeName(ReplayMode mode)
{
    switch (mode) {
        case ReplayMode::Scene:
            return "a replay of the built-in scene (no INPUT)";
        case ReplayMode::Sequence:
            return "a replay of one sequence";
        case ReplayMode::Benchmark:
            return "a whole benchmark (INPUT with seqmaps/)";
        case ReplayMode::ScoreFile:
            return "--score of a result file";
        case ReplayMode::ScoreFolder:
            return "--score of a tracker folder";
        case ReplayMode::Combine:
            return "--combine";
    }
    return "this command";
}

}  // namespace

bool Given(const ReplayOptions& options, const std::string& name)
{
    return std::find(options.given.begin(), options.given.end(), name) != options.given.end();
}

Status CheckOptionsApply(ReplayMode mode, const ReplayOptions& options)
{
    for (const std::string& name : options.given) {
        for (const auto& entry : kOptionModes) {
            // Only a row with the same name and without the mode's bit gets past this line. --seed
            // holds just Scene, 1, so for a Sequence, 2, the and gives 0 and the option is
            // refused. An option with no row runs through the table and passes.
            if (name != entry.name || (entry.modes & Bit(mode)) != 0) continue;
            return Status::Error("option " + name + " does not apply to " + ModeName(mode));
        }
    }
    return Status::Ok();
}

// Starts from fresh defaults. An error returns at once and leaves the options half filled, for the
// caller to discard. --help and --version only set a flag and parsing goes on, so a bad option
// after them still fails.
Status ParseReplayOptions(int argc, const char* const* argv, ReplayOptions* options)
{
    *options = ReplayOptions();
    std::vector<std::string> positional;
    for (int k = 0; k < argc; ++k) options->commandLine.push_back(argv[k]);
    bool optionsEnded = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        // After "--" every argument is an input, even one that starts with '-'.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded) {
            positional.push_back(arg);
            continue;
        }
        if (ApplyFlag(arg, options)) {
            options->given.push_back(LongName(arg));
            if (IsSequenceOption(arg)) options->sequenceArgs.push_back(arg);
            continue;
        }
        // A lone "-" is too short for an option and counts as an input. Anything else with a
        // leading dash must be known, so a mistyped option is reported rather than taken for a
        // path.
        if (arg.size() > 1 && arg[0] == '-') {
            if (!TakesValue(arg)) return Status::Error("unknown option " + arg);
            // "--write-scene --no-progress" forgot the value; it is no directory called
            // "--no-progress".
            const bool valueMissing =
                k + 1 >= argc || (argv[k + 1][0] == '-' && argv[k + 1][1] == '-');
            if (valueMissing) return Status::Error("option " + arg + " needs a value");
            // Stepping k moves past the value, so it is not read again as an argument, and argv[k]
            // is the value from here on, as the copy into sequenceArgs needs.
            Status applied = ApplyValue(arg, argv[++k], options);
            if (!applied.ok()) return applied;
            options->given.push_back(LongName(arg));
            if (IsSequenceOption(arg))
                options->sequenceArgs.insert(options->sequenceArgs.end(), {arg, argv[k]});
            continue;
        }
        positional.push_back(arg);
    }
    // --combine takes no value itself: the inputs are its files, wherever they stand, so "a.json
    // --combine b.json" merges both. It returns before the check for a single input, and
    // input.path stays empty.
    if (options->combine) {
        if (positional.empty()) return Status::Error("--combine needs result JSON files");
        options->combineFiles = positional;
        return Status::Ok();
    }
    if (positional.size() > 1) return Status::Error("more than one input: '" + positional[1] + "'");
    if (!positional.empty()) options->input.path = positional[0];
    return Status::Ok();
}

}  // namespace veduz_tools
