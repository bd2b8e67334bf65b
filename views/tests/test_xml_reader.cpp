// The program's XML reader: the tree it gives, and where it stops.

#include <gtest/gtest.h>

#include <string>

#include "views/xml_reader.h"

namespace {

TEST(XmlReader, GivesElementsAttributesAndTextAsTheDocumentMeansThem) {
  expat_xml_reader reader;
  const xml_document d = reader.read(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<a x='1' y=\"&lt;b&gt;\">one<!-- <b>not an element</b> --><b/>two<![CDATA[<c>three</c>]]>&#x41;&amp;"
      "<d>\xC3\xA9</d></a>\n",
      {});
  ASSERT_TRUE(d.error.empty()) << d.error;
  ASSERT_TRUE(d.root);
  const xml_element& a = *d.root;
  EXPECT_EQ(a.name, "a");
  ASSERT_NE(a.attribute("y"), nullptr);
  EXPECT_EQ(*a.attribute("y"), "<b>");
  EXPECT_EQ(*a.attribute("x"), "1");
  EXPECT_EQ(a.attribute("z"), nullptr);
  EXPECT_EQ(a.text, "onetwo<c>three</c>A&");
  ASSERT_EQ(a.children.size(), 2u);
  EXPECT_EQ(a.children[0].name, "b");
  EXPECT_EQ(a.children[1].text, "\xC3\xA9");
  EXPECT_TRUE(a.complete && a.children[0].complete && a.children[1].complete);
}

// A document that breaks off or breaks a limit: the error says where and
// why, the elements read so far stay, and only the closed ones are complete.
TEST(XmlReader, StopsAtTheFirstErrorOrLimitAndKeepsWhatWasRead) {
  expat_xml_reader reader;
  const xml_document cut = reader.read("<a><b>1</b>\n<c>2", {});
  EXPECT_NE(cut.error.find("XML error at line 2"), std::string::npos) << cut.error;
  ASSERT_TRUE(cut.root);
  ASSERT_EQ(cut.root->children.size(), 2u);
  EXPECT_TRUE(cut.root->children[0].complete);
  EXPECT_FALSE(cut.root->children[1].complete);
  EXPECT_FALSE(cut.root->complete);

  xml_limits few;
  few.max_elements = 3;
  const xml_document many = reader.read("<a><b/><b/><b/><b/></a>", few);
  EXPECT_NE(many.error.find("more than 3 elements"), std::string::npos) << many.error;
  ASSERT_TRUE(many.root);
  EXPECT_EQ(many.root->children.size(), 2u);

  xml_limits small;
  small.max_bytes = 8;
  const xml_document large = reader.read("<a>123456</a>", small);
  EXPECT_FALSE(large.root);
  EXPECT_NE(large.error.find("at most 8 bytes"), std::string::npos) << large.error;

  // An entity that would grow the text a thousandfold is never expanded.
  const xml_document entities =
      reader.read("<!DOCTYPE a [<!ENTITY e \"xxxxxxxxxx\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]><a>&f;</a>",
                  {});
  EXPECT_FALSE(entities.root);
  EXPECT_NE(entities.error.find("entity declarations are not read"), std::string::npos) << entities.error;

  const xml_document empty = reader.read("", {});
  EXPECT_FALSE(empty.root);
  EXPECT_FALSE(empty.error.empty());
}

}  // namespace
