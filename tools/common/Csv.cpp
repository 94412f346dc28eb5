#include "common/Csv.h"

namespace veduz_tools {

std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string CsvNameField(const std::string& name)
{
    if (!name.empty() && std::string("=+-@").find(name[0]) != std::string::npos)
        return CsvField("'" + name);
    return CsvField(name);
}

}  // namespace veduz_tools
