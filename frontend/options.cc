#include "frontend/options.h"

#include <cstring>

namespace zelvok {
namespace {
int report_short(option_scanner& scan, char option, int result)
{
    scan.short_text[1] = option;
    scan.text = std::string_view(scan.short_text.data(), 2);
    return result;
}

int next_short(option_scanner& scan)
{
    char* element = scan.argv[scan.next_index];
    char c = element[scan.cluster_pos];
    const option_spec* entry = scan.options;
    while (entry->name != nullptr &&
           !(entry->val > 0 && entry->val == static_cast<unsigned char>(c)))
        ++entry;
    if (entry->name == nullptr) {
        ++scan.cluster_pos;
        return report_short(scan, c, '?');
    }
    if (!entry->has_arg) {
        ++scan.cluster_pos;
        return entry->val;
    }
    // The argument is the rest of the element, whatever it holds, or else the next element,
    // whatever it begins with.
    const char* rest = element + scan.cluster_pos + 1;
    scan.cluster_pos = 0;
    if (*rest != '\0') {
        scan.text = rest;
        scan.next_index += 1;
    } else if (scan.next_index + 1 < scan.argc) {
        scan.text = scan.argv[scan.next_index + 1];
        scan.next_index += 2;
    } else {
        return report_short(scan, c, ':');
    }
    return entry->val;
}

int next_long(option_scanner& scan)
{
    char* element = scan.argv[scan.next_index];
    char* name = element + 2;
    std::size_t length = std::strcspn(name, "=");
    const option_spec* entry = scan.options;
    // Names match whole and exactly: no abbreviation, no folding of case.
    while (entry->name != nullptr &&
           !(std::strlen(entry->name) == length && std::strncmp(entry->name, name, length) == 0))
        ++entry;
    bool has_value = name[length] == '=';
    if (has_value)
        name[length] = '\0';
    if (entry->name == nullptr) {
        scan.text = element;
        scan.next_index += 1;
        return '?';
    }
    if (has_value && !entry->has_arg) {
        scan.text = element;
        return ';';
    }
    if (has_value) {
        scan.text = name + length + 1;
        scan.next_index += 1;
    } else if (!entry->has_arg) {
        scan.next_index += 1;
    } else if (scan.next_index + 1 < scan.argc) {
        scan.text = scan.argv[scan.next_index + 1];
        scan.next_index += 2;
    } else {
        scan.text = element;
        return ':';
    }
    scan.long_name = name;
    return entry->val;
}
}  // namespace

void scanner_init(option_scanner& scan, int argc, char** argv, const option_spec* options)
{
    scan.argc = argc;
    scan.argv = argv;
    scan.options = options;
    scan.next_index = 1;
    scan.cluster_pos = 0;
    scan.short_text = {'-', 'X', '\0'};
}

int scanner_next(option_scanner& scan)
{
    if (scan.cluster_pos != 0) {
        if (scan.argv[scan.next_index][scan.cluster_pos] != '\0')
            return next_short(scan);
        scan.next_index += 1;
        scan.cluster_pos = 0;
    }
    if (scan.next_index >= scan.argc)
        return -1;
    const char* element = scan.argv[scan.next_index];
    if (element[0] != '-' || element[1] == '\0')
        return -1;  // the first operand, "-" alone and the empty element included
    if (element[1] != '-') {
        scan.cluster_pos = 1;
        return next_short(scan);
    }
    if (element[2] == '\0') {
        scan.next_index += 1;  // "--" is consumed; whatever follows is an operand
        return -1;
    }
    return next_long(scan);
}
}  // namespace zelvok
