// Sweeps real 32-bit PE files with the hook layer. Every instruction that binutils' objdump
// disassembles is decoded again here: the length, a relative branch's destination, and whether
// control falls through must agree (where the decoder knows the instruction at all; what it does
// not know is tallied by mnemonic). Then every exported function is put through the checks of an
// attach, and the answers are tallied by error code.
//   pe_sweep OBJDUMP FILE...     (missing files are skipped; exit 1 on any disagreement)
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/detours/branch_scan.h"
#include "platform/detours/hook_transaction.h"
#include "platform/detours/x86_decoder.h"
#include "tests/detours/pe_image.h"

namespace {

// One line of objdump's listing.
struct Listed {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
    std::string mnemonic;
    std::string operands;
};

// What one file (or all of them) gave.
struct Tally {
    uint64_t files = 0;
    uint64_t compared = 0;
    uint64_t objdump_bad = 0;
    uint64_t unknown = 0;
    uint64_t disagreements = 0;
    std::map<std::string, uint64_t> unknown_by_mnemonic;
    std::map<std::string, std::string> unknown_example;  // the bytes of one, by mnemonic
    std::vector<std::string> examples;
    uint64_t exports = 0;
    std::map<long, uint64_t> attach_results;
    std::map<std::string, uint64_t> scan_refusals;

    void add(const Tally& o) {
        files += o.files;
        compared += o.compared;
        objdump_bad += o.objdump_bad;
        unknown += o.unknown;
        disagreements += o.disagreements;
        for (const auto& [m, n] : o.unknown_by_mnemonic) unknown_by_mnemonic[m] += n;
        for (const auto& [m, e] : o.unknown_example) unknown_example.emplace(m, e);
        for (const std::string& e : o.examples) {
            if (examples.size() < 40) examples.push_back(e);
        }
        exports += o.exports;
        for (const auto& [code, n] : o.attach_results) attach_results[code] += n;
        for (const auto& [why, n] : o.scan_refusals) scan_refusals[why] += n;
    }
};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool is_prefix_name(const std::string& m) {
    static const char* const names[] = {"cs",     "ds",     "es",   "ss",     "fs",    "gs",
                                        "data16", "addr16", "lock", "repz",   "repnz", "rep",
                                        "repe",   "repne",  "bnd",  "notrack"};
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return m == n; });
}

// Reads "  addr:\tbb bb ...\tmnemonic operands" into `out`; false for any other line.
bool parse_line(const char* line, Listed& out) {
    const char* p = line;
    while (*p == ' ') ++p;
    uint32_t address = 0;
    const char* digits = p;
    for (int d; (d = hex_digit(*p)) >= 0; ++p) address = address << 4 | static_cast<uint32_t>(d);
    if (p == digits || p[0] != ':' || p[1] != '\t') return false;
    out.address = address;
    out.bytes.clear();
    p += 2;
    while (*p != '\0' && *p != '\t' && *p != '\n') {
        if (*p == ' ') {
            ++p;
            continue;
        }
        const int high = hex_digit(p[0]);
        const int low = high < 0 ? -1 : hex_digit(p[1]);
        if (low < 0) return false;
        out.bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        p += 2;
    }
    if (*p != '\t' || out.bytes.empty()) return false;
    ++p;
    const auto word = [&p] {
        while (*p == ' ') ++p;
        const char* start = p;
        while (*p != '\0' && *p != '\n' && *p != ' ') ++p;
        return std::string(start, p);
    };
    out.mnemonic = word();
    out.operands = word();
    // A prefix written on the instruction's line ("fs jle 6191db"): the mnemonic follows it.
    while (is_prefix_name(out.mnemonic) && !out.operands.empty()) {
        out.mnemonic = out.operands;
        out.operands = word();
    }
    return true;
}

// objdump's view of a relative branch: a mnemonic of the family and a bare hex destination.
bool listed_branch(const Listed& l, uint32_t& destination) {
    const std::string& m = l.mnemonic;
    const bool family = m == "call" || m == "calll" || m == "jmp" || m == "jecxz" || m == "jcxz" ||
                        m.rfind("loop", 0) == 0 ||
                        (m.size() >= 2 && m[0] == 'j' && m != "jmpw" && m != "jmpl");
    if (!family || l.operands.empty() ||
        !std::isxdigit(static_cast<unsigned char>(l.operands[0]))) {
        return false;
    }
    destination = static_cast<uint32_t>(std::strtoul(l.operands.c_str(), nullptr, 16));
    return true;
}

std::string hex_bytes(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02x ", v);
        s += b;
    }
    return s;
}

void note(Tally& t, const std::string& file, const Listed& l, const char* what,
          const hook::Instruction& insn) {
    ++t.disagreements;
    if (t.examples.size() >= 40) return;
    char line[512];
    std::snprintf(line, sizeof line, "%s %08x: %s(%s %s) %s: decoder length %u target %+d",
                  file.c_str(), l.address, hex_bytes(l.bytes).c_str(), l.mnemonic.c_str(),
                  l.operands.c_str(), what, insn.length, insn.target_offset);
    t.examples.push_back(line);
}

// Compares one instruction of the listing; `code` holds its bytes and those that follow.
void compare(Tally& t, const std::string& file, const Listed& l, const std::vector<uint8_t>& code) {
    if (l.mnemonic == "(bad)" || l.mnemonic.rfind(".byte", 0) == 0) {
        ++t.objdump_bad;
        return;
    }
    ++t.compared;
    hook::Instruction insn = hook::decode_instruction(code);
    uint32_t skipped = 0;
    // objdump shows fwait (with its prefixes, once or more) and the x87 store it waits for as
    // one instruction; they are two or more.
    while (insn.known() && code[skipped + insn.prefix_count] == 0x9B &&
           skipped + insn.length < l.bytes.size()) {
        skipped += insn.length;
        insn = hook::decode_instruction(std::span(code).subspan(skipped));
    }
    if (!insn.known()) {
        ++t.unknown;
        ++t.unknown_by_mnemonic[l.mnemonic];
        t.unknown_example.emplace(l.mnemonic, hex_bytes(l.bytes));
        return;
    }
    if (insn.length + skipped != l.bytes.size()) return note(t, file, l, "length", insn);
    uint32_t destination = 0;
    const bool branch = listed_branch(l, destination);
    if (branch != insn.is_relative_branch()) return note(t, file, l, "branch", insn);
    if (branch && destination != l.address + skipped + static_cast<uint32_t>(insn.target_offset)) {
        return note(t, file, l, "destination", insn);
    }
    const std::string& m = l.mnemonic;
    const bool returns =
        m.rfind("ret", 0) == 0 || m.rfind("lret", 0) == 0 || m.rfind("iret", 0) == 0;
    if (returns != insn.is_return) return note(t, file, l, "return", insn);
    const bool indirect_jump =
        (m == "jmp" || m == "ljmp") && !l.operands.empty() && l.operands[0] == '*';
    if (indirect_jump != insn.is_indirect_jump) return note(t, file, l, "indirect jump", insn);
}

void sweep_listing(Tally& t, const std::string& objdump, const std::string& file) {
    const std::string command = objdump + " -d --insn-width=15 '" + file + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return;
    std::vector<Listed> run;  // contiguous instructions, compared with the bytes after each
    const auto flush_run = [&] {
        for (size_t i = 0; i < run.size(); ++i) {
            std::vector<uint8_t> code = run[i].bytes;
            for (size_t j = i + 1; j < run.size() && code.size() < 32; ++j) {
                code.insert(code.end(), run[j].bytes.begin(), run[j].bytes.end());
            }
            compare(t, file, run[i], code);
        }
        run.clear();
    };
    char line[1024];
    Listed l;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        if (!parse_line(line, l)) continue;
        if (!run.empty()) {
            Listed& last = run.back();
            if (last.address + last.bytes.size() != l.address) {
                flush_run();
            } else if (is_prefix_name(last.mnemonic) && last.operands.empty()) {
                // A prefix objdump lists on its own line belongs to the instruction after it.
                last.bytes.insert(last.bytes.end(), l.bytes.begin(), l.bytes.end());
                last.mnemonic = l.mnemonic;
                last.operands = l.operands;
                continue;
            }
        }
        run.push_back(l);
        if (run.size() >= 4096) {
            // Keep the last few so the run's tail still has its following bytes.
            std::vector<Listed> tail(run.end() - 16, run.end());
            run.erase(run.end() - 16, run.end());
            flush_run();
            run = std::move(tail);
        }
    }
    flush_run();
    pclose(pipe);
}

void sweep_exports(Tally& t, hook_test::PeImage& image) {
    for (uint32_t target : image.exported_code()) {
        hook::Trampoline trampoline;
        const long error = hook::prepare_hook(image, target, 0x00010000, trampoline);
        ++t.exports;
        ++t.attach_results[error];
        if (error == hook::k_error_invalid_address && trampoline.size == 0) {
            hook::Trampoline moved;
            std::array<uint8_t, hook::k_prologue_window> bytes{};
            const size_t n = image.read(target, bytes);
            if (hook::build_trampoline(std::span(bytes.data(), n), target, 0x00010000, moved) !=
                hook::TrampolineError::none) {
                ++t.scan_refusals["branch into the moved bytes"];
                continue;
            }
            static const char* const names[] = {"clear", "branch into the patch",
                                                "unknown instruction", "too long",
                                                "unfollowed indirect jump"};
            const auto why = hook::scan_flow(image, target, moved.copied_length);
            ++t.scan_refusals[names[static_cast<int>(why)]];
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pe_sweep OBJDUMP FILE...\n");
        return 2;
    }
    const std::string objdump = argv[1];
    std::vector<std::string> files(argv + 2, argv + argc);
    std::atomic<size_t> next{0};
    std::mutex lock;
    Tally total;
    const auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1)) < files.size();) {
            hook_test::PeImage image;
            std::string error;
            if (!image.load(files[i], error)) continue;
            Tally t;
            t.files = 1;
            sweep_listing(t, objdump, files[i]);
            sweep_exports(t, image);
            const std::lock_guard<std::mutex> guard(lock);
            total.add(t);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back(worker);
    for (std::thread& th : threads) th.join();

    std::printf("%llu PE files, %llu instructions compared with objdump (%llu it calls bad)\n",
                static_cast<unsigned long long>(total.files),
                static_cast<unsigned long long>(total.compared),
                static_cast<unsigned long long>(total.objdump_bad));
    std::printf("not known to the decoder: %llu\n", static_cast<unsigned long long>(total.unknown));
    std::vector<std::pair<uint64_t, std::string>> top;
    for (const auto& [m, n] : total.unknown_by_mnemonic) top.emplace_back(n, m);
    std::sort(top.rbegin(), top.rend());
    for (size_t i = 0; i < top.size() && i < 25; ++i) {
        std::printf("  %-12s %-10llu %s\n", top[i].second.c_str(),
                    static_cast<unsigned long long>(top[i].first),
                    total.unknown_example[top[i].second].c_str());
    }
    std::printf("exported functions: %llu; attach results:\n",
                static_cast<unsigned long long>(total.exports));
    for (const auto& [code, n] : total.attach_results) {
        std::printf("  %-5ld %llu\n", code, static_cast<unsigned long long>(n));
    }
    for (const auto& [why, n] : total.scan_refusals) {
        std::printf("    487 %-26s %llu\n", why.c_str(), static_cast<unsigned long long>(n));
    }
    std::printf("disagreements with objdump: %llu\n",
                static_cast<unsigned long long>(total.disagreements));
    for (const std::string& e : total.examples) std::printf("  %s\n", e.c_str());
    return total.disagreements == 0 ? 0 : 1;
}
