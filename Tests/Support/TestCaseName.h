#pragma once
// A parameterised test's name made from its case's own text: GoogleTest takes letters, digits and
// underscores only.
#include <cctype>
#include <string>

namespace lumo::testsupport {

// The text's letters and digits; a space becomes '_' when spaces are kept apart.
inline std::string testNameOf(const char* text, bool keepSpaces = false)
{
    std::string name;
    for (const char* c = text; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
        else if (keepSpaces && *c == ' ')
            name += '_';
    return name;
}

// For INSTANTIATE_TEST_SUITE_P: each case named by its `name` field.
struct NamedByCaseName {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return testNameOf(info.param.name);
    }
};

} // namespace lumo::testsupport
