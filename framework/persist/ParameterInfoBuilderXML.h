#pragma once
// Renders one slot of a ParameterInfoTable as a GenApi register description (XML).

#include "ParameterInfoTable.h"

#include <string>
#include <string_view>
#include <vector>

class ParameterInfoBuilderXML {
public:
    // modelName is the applet's name; it goes into the document header.
    ParameterInfoBuilderXML(const ParameterInfoTable* table, std::string modelName, int slot);
    virtual ~ParameterInfoBuilderXML() = default;

    // The whole document of the slot. The caller checks first that the slot has a tree.
    std::string buildDocument();
    void buildDocument(std::string& text) { text = buildDocument(); }

    // Escapes the five XML special characters, transcodes bytes from 0x80 up as Latin-1
    // to UTF-8 and drops control characters other than tab, line feed and carriage return.
    static std::string escapeXmlText(std::string_view text);
    // Keeps ASCII letters, and digits and underscores not at the first input position.
    static std::string makeXmlName(std::string_view text);

private:
    struct XmlCategory {
        std::string name;
        std::vector<XmlCategory> children;
        std::vector<std::string> features;
    };

    void writeDescriptionHeader();
    void writeParameterNodes(const ParameterInfoNode* node, const ParameterInfoNode* parent);
    void writeParameterNode(const ParameterInfoNode* node, const ParameterInfoNode* parent);
    void writeIntegerFeature(const ParameterInfoNode* node, int64_t min, int64_t max, int64_t inc);
    void writeFloatFeature(const ParameterInfoNode* node, double min, double max);
    void writeStringFeature(const ParameterInfoNode* node);
    void writeEnumerationFeature(const ParameterInfoNode* node);
    void writeRegisterBody(const ParameterInfoNode* node, int length);
    void writeDescription(const ParameterInfoNode* node);
    void addFeatureToCategory(const char* categoryName, const char* featureName);
    void writeCategory(const XmlCategory& category);

    const ParameterInfoTable* table_;
    std::string modelName_;
    int slot_;
    XmlCategory root_;
    std::string out_;
};

// The applet object's XML slot: renders the port's document into the caller's buffer.
// length holds the buffer size on entry and the document size including its terminating
// zero on success; a null buffer asks for the size only. Answers 0, -500 (no length, a
// zero-sized buffer, or a document that does not fit; buffer and length then unchanged)
// or -2075 (port without a tree).
int copyParameterInfoXML(const ParameterInfoTable* table, std::string_view modelName, int port,
                         char* buffer, unsigned* length);
