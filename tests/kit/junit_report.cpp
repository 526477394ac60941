// Merging GoogleTest's XML into one JUnit document (junit_report.h). The
// programs' XML is GoogleTest's own and is copied element by element, not
// parsed in general: only the <testsuites> wrapper is dropped and the
// name of each <testsuite> gets its prefix.
#include "tests/kit/junit_report.h"

#include <cstdio>
#include <cstdlib>

namespace vornelle_kit {
namespace {

// Replaces the four characters that would break a double-quoted XML attribute or end a tag; every
// other byte, including an apostrophe, is copied as it is, so "a<b" becomes "a&lt;b".
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The number in attribute name="N" of the first tag starting with tag.
int attribute_number(const std::string& xml, const char* tag, const char* name) {
    // An attribute found past the tag's closing '>' belongs to a later element, so it counts as
    // absent and gives 0. For "<testsuites tests=\"5\" failures=\"1\">" and name "failures", the
    // result is 1; atoi also gives 0 for a value that is not a number.
    size_t at = xml.find(tag);
    if (at == std::string::npos) return 0;
    size_t close = xml.find('>', at);
    std::string wanted = std::string(" ") + name + "=\"";
    size_t value = xml.find(wanted, at);
    if (value == std::string::npos || value > close) return 0;
    return atoi(xml.c_str() + value + wanted.size());
}

int occurrences(const std::string& text, const char* what) {
    int count = 0;
    // The search resumes one character after each match, so overlapping matches are counted too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

}  // namespace

GtestCounts gtest_counts(const std::string& xml) {
    GtestCounts counts = {false, 0, 0, 0};
    // Both ends of the wrapper must be present, so XML cut off by a crash or a kill reads as none,
    // with all counts zero.
    if (xml.find("<testsuites") == std::string::npos || xml.find("</testsuites>") == std::string::npos) {
        return counts;
    }
    counts.read = true;
    counts.tests = attribute_number(xml, "<testsuites", "tests");
    counts.failures = attribute_number(xml, "<testsuites", "failures") +
                      attribute_number(xml, "<testsuites", "errors");
    // Skipped tests are counted from their <skipped elements across the whole XML, not from an
    // attribute of the wrapper.
    counts.skipped = occurrences(xml, "<skipped");
    return counts;
}

void add_program(JunitReport* report, const std::string& arch, const std::string& program,
                 const std::string& xml, const std::string& failure, bool skipped, double seconds) {
    GtestCounts counts = gtest_counts(xml);
    std::string prefix = arch + "/" + program + "/";
    if (counts.read) {
        size_t open = xml.find("<testsuites");
        size_t body = xml.find('>', open) + 1;
        size_t end = xml.rfind("</testsuites>");
        std::string suites = xml.substr(body, end - body);
        const std::string marker = "<testsuite name=\"";
        // The next search starts past the marker and the inserted prefix, so one tag is never
        // prefixed twice; "<testsuite name=\"Foo\"" becomes "<testsuite name=\"x86_64/prog/Foo\"".
        for (size_t at = suites.find(marker); at != std::string::npos;
             at = suites.find(marker, at + marker.size() + prefix.size())) {
            suites.insert(at + marker.size(), escaped(prefix));
        }
        report->suites += suites;
        report->tests += counts.tests;
        report->failures += counts.failures;
        report->skipped += counts.skipped;
    }
    bool failed = !failure.empty();
    // The program's own XML is enough when it passed, or when its XML already shows a failure.
    // Otherwise a test case of its own is added, even next to XML that was read.
    if (counts.read && (!failed || counts.failures > 0)) return;
    char time[32];
    // Three decimals: 1.23456 seconds is written as "1.235".
    snprintf(time, sizeof time, "%.3f", seconds);
    // A failure outranks skipped, and neither gives an empty result, a passing case.
    std::string result = failed ? "      <failure message=\"" + escaped(failure) + "\" type=\"\"></failure>\n"
                         : skipped ? "      <skipped message=\"the program skipped itself\"/>\n"
                                   : "";
    report->suites += "\n  <testsuite name=\"" + escaped(prefix + "program") + "\" tests=\"1\" failures=\"" +
                      (failed ? "1" : "0") + "\" errors=\"0\" time=\"" + time +
                      "\">\n    <testcase name=\"" + escaped(program) + "\" classname=\"" +
                      escaped(arch + "." + program) + "\" time=\"" + time + "\">\n" + result +
                      "    </testcase>\n  </testsuite>\n";
    report->tests += 1;
    report->failures += failed;
    // A program that failed is counted as failed only, matching the result chosen above.
    report->skipped += skipped && !failed;
}

std::string junit_document(const JunitReport& report) {
    char head[200];
    snprintf(head, sizeof head,
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"vornelle-tests\" "
             "tests=\"%d\" failures=\"%d\" skipped=\"%d\">",
             report.tests, report.failures, report.skipped);
    return head + report.suites + "\n</testsuites>\n";
}

}  // namespace vornelle_kit
