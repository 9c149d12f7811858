#pragma once
// Reads the XML text of a description into a tree.
//
// The source form:
// - The document element stands for the object the description is loaded into; its own
//   element name is not stored (write <description>) and its tag is empty.
// - Every other element is a child record: the element name is the tag, the attribute
//   "name" is the record's name (empty when absent), and every other attribute, in
//   document order, is an attribute of the node.
// - Text is trimmed of blanks, tabs and line breaks at both ends; text that remains becomes
//   a child of tag "content" and empty name whose attribute "value" holds it, in its place
//   among the element's children. Whitespace between elements therefore vanishes.
// - <template name="N"> holds exactly one element, the body, which takes no name. It
//   compiles to a child of tag "template" and name N whose template node has the body's tag
//   as its base tag. The optional attributes "tag", "base", "kind" (1-255) and "body-name"
//   override the record's tag, the base tag, the node kind and the body's name (defaults
//   "template" (empty as the document element), the body's tag, 1, empty).
// - Names beginning "xmlc:" are reserved for two escapes that let any tree be written:
//   <xmlc:node tag="T" name="N"> is an element of any tag T (also an empty one, or
//   "template"), and <xmlc:attr name="A" value="V"/> inside an element appends the
//   attribute A (any name, repeats allowed) after the element's own XML attributes.
#include "DescriptionTree.h"

#include <string>
#include <string_view>

namespace lumo::xmlc {

// Errors read "<fileName>:<line>:<column>: <message>".
bool parseDescriptionSource(std::string_view xml, std::string_view fileName, Record& root, std::string& error);

} // namespace lumo::xmlc
