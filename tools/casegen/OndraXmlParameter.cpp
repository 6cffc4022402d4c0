/*
 * Parses the XML case description with Xerces-C++ into the fields of OndraXmlParameter and checks
 * them. exeParse sets up a DOM parser that refuses external entities and DTDs and caps entity
 * expansion and element depth. It parses the file and hands the document to XmlWalk, which matches
 * elements by exact name and echoes each value it reads. XmlWalk remembers the first bad name text
 * and the first bad number instead of stopping. exeParse then composes DestDir, refuses the
 * remembered values and checks consistency; checkXML later checks required elements, region
 * numbering and names, switch ranges, and values the IWHConf reader would misread.
 */
#include "OndraXmlParameter.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string_view>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/dom/DOMLSParserFilter.hpp>
#include <xercesc/dom/DOMLSResourceResolver.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include "SingleValue.h"
#include "TextSafety.h"
#include "error_report.h"
#include "file.h"
#include "text_input.h"

namespace casegen {

using xercesc::DOMNode;

namespace {

// UTF-8 bytes of a Xerces string, independent of the locale.
std::string utf8(const XMLCh* s) {
    // A missing Xerces string gives an empty string.
    if (!s) return {};
    xercesc::TranscodeToStr t(s, "UTF-8");
    // The transcoder's length is taken as the byte count rather than stopping at the first 0 byte.
    return std::string(reinterpret_cast<const char*>(t.str()), t.length());
}

std::string node_name(const DOMNode* n) { return utf8(n->getNodeName()); }

// The character data of the element's first child when that is a text node.
bool first_text(const DOMNode* n, std::string& text) {
    // Only the first child counts: an element that starts with a comment, a CDATA section or a
    // child element yields no value.
    const DOMNode* c = n->getFirstChild();
    if (!c || c->getNodeType() != DOMNode::TEXT_NODE) return false;
    text = utf8(c->getNodeValue());
    return true;
}

void banner(const std::string& name) { std::cout << "\n[[--- " << name << " ---]]\n"; }

// Why the file cannot be read as a case description; empty when it can.
std::string unreadable(const std::string& path) {
    std::string why;
    // The file is opened once to learn why it cannot be read; that cause is then reported instead
    // of the parser's message.
    return formats::open_input(path, why) ? std::string() : why;
}

// An element's echo: its name, ":" and its text exactly as the file holds it.
void echo(std::string_view name, std::string_view text) { std::cout << name << ":" << Printable(text, true) << "\n"; }

// Notes whether the parser met an error, and where the first one stands: a
// file that does not open or is not well-formed would otherwise give no
// document or one cut short.
class ParseErrors : public xercesc::DOMErrorHandler {
public:
    bool handleError(const xercesc::DOMError& e) override {
        // Warnings let the parse go on; any error marks the parse as failed.
        if (e.getSeverity() == xercesc::DOMError::DOM_SEVERITY_WARNING) return true;
        // Only the first error's place and message are kept. Returning false asks Xerces to stop.
        if (!failed) {
            const xercesc::DOMLocator* at = e.getLocation();
            if (at) {
                line = at->getLineNumber();
                column = at->getColumnNumber();
            }
            message = Printable(utf8(e.getMessage()), false);
        }
        failed = true;
        return false;
    }
    bool failed = false;
    XMLFileLoc line = 0;
    XMLFileLoc column = 0;
    std::string message;
};

// A case description needs no entities and few levels: a document that
// expands more entity references or nests deeper than these is hostile or
// broken, and is refused before it costs time or memory.
constexpr XMLSize_t kEntityExpansionLimit = 1000;
constexpr int kDepthLimit = 64;

// Refuses every external entity and DTD: the case is read from its own file
// alone, never from the network or another file.
class NoExternalResources : public xercesc::DOMLSResourceResolver {
public:
    xercesc::DOMLSInput* resolveResource(const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh* systemId,
                                         const XMLCh*) override {
        // throw 0 abandons the parse from inside Xerces; exeParse's catch(...) sees refused set
        // and reports the system id.
        refused = true;
        name = Printable(utf8(systemId), false);
        throw 0;
    }
    bool refused = false;
    std::string name;
};

// Stops the parse at an element deeper than kDepthLimit.
class DepthLimit : public xercesc::DOMLSParserFilter {
public:
    FilterAction startElement(xercesc::DOMElement*) override {
        // depth_ counts open elements: startElement raises it, and acceptNode, called when an
        // element is complete, lowers it. The root is level 1, so the 65th nested level
        // interrupts.
        if (++depth_ <= kDepthLimit) return FILTER_ACCEPT;
        exceeded = true;
        return FILTER_INTERRUPT;
    }
    FilterAction acceptNode(xercesc::DOMNode*) override {
        --depth_;
        return FILTER_ACCEPT;
    }
    // Only elements reach the filter, so each acceptNode matches one startElement.
    xercesc::DOMNodeFilter::ShowType getWhatToShow() const override { return xercesc::DOMNodeFilter::SHOW_ELEMENT; }
    bool exceeded = false;

private:
    int depth_ = 0;
};

}  // namespace

// The hand-written walk over the element tree: every known element is found
// by its exact name at its place; anything else is passed over.
class XmlWalk {
public:
    explicit XmlWalk(OndraXmlParameter& p) : p_(p) {}

    void document(const DOMNode* doc) {
        // A parse that gave no document is walked as empty.
        if (!doc) return;
        // The root element, whatever precedes it (comments, a document type).
        const DOMNode* root = static_cast<const xercesc::DOMDocument*>(doc)->getDocumentElement();
        if (!root) return;
        for_children(root, [&](const DOMNode* c, const std::string& name) { top(c, name); });
    }

private:
    template <class F>
    void for_children(const DOMNode* n, F f) {
        // Every child is passed on, text and comment nodes included. Their names, such as "#text",
        // match no target.
        for (const DOMNode* c = n->getFirstChild(); c; c = c->getNextSibling()) f(c, node_name(c));
    }

    // Walks a section's children with `f`, keeping the element path.
    template <class F>
    bool section(const DOMNode* n, const std::string& name, const char* target, F f) {
        // Returns false on a different name so that callers can chain alternatives with ||; the
        // first match stops the chain.
        if (name != target) return false;
        // path_ holds the enclosing sections, for element_path in error messages. The root element
        // is never on it.
        path_.push_back(name);
        for_children(n, f);
        path_.pop_back();
        return true;
    }

    bool leaf_text(const DOMNode* n, const std::string& name, const char* target, std::string& text) {
        // An element without leading text is not taken, so its field keeps its value and the chain
        // tries the next name.
        if (name != target || !first_text(n, text)) return false;
        echo(target, text);
        return true;
    }

    // Names and paths go on one line of each parameter file and into
    // directory names: the first one holding a control character (a line
    // break, a tab, an escape) is remembered and refused after the walk.
    void check_name(const std::string& name, const std::string& text) {
        // FirstControl gives a negative value when the text has no control character.
        const int c = FirstControl(text);
        // Only the first bad text of the whole file is kept.
        if (!p_.badText.empty() || c < 0) return;
        const std::string where = element_path(name);
        if (c == '\n' || c == '\r' || c == '\t') {
            p_.badText = {"  ERROR-DETAIL:A line break or tab stands in the text of " + where + ".",
                          "  ERROR-DETAIL:Write names and paths on one line, without tabs."};
            return;
        }
        char code[16];
        // The code point in four hex digits, e.g. an escape gives "U+001B".
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        p_.badText = {
            "  ERROR-DETAIL:A control character (" + std::string(code) + ") stands in the text of " + where + ".",
            "  ERROR-DETAIL:Write names and paths without control characters."};
    }

    std::string element_path(const std::string& name) const {
        std::string path;
        // Example: path_ {"CalcParameter", "Region"} and name "RegionName" give
        // "<CalcParameter>/<Region>/<RegionName>".
        for (const std::string& s : path_) path += "<" + s + ">/";
        return path + "<" + name + ">";
    }

    // Numbers are read whole: the first value that is not wholly a number of
    // its kind is remembered and refused after the walk.
    void refuse_number(const std::string& name, const char* what, const std::string& text) {
        if (p_.badNumber.empty())
            p_.badNumber = {"  ERROR-DETAIL:" + std::string(what) + ": " + element_path(name) + " > " +
                            Printable(text, false)};
    }

    bool leaf(const DOMNode* n, const std::string& name, const char* target, std::string& v) {
        std::string text;
        if (!leaf_text(n, name, target, text)) return false;
        check_name(name, text);
        // The text is stored even when check_name found a control character; exeParse refuses it
        // after the walk.
        v = text;
        return true;
    }

    bool leaf(const DOMNode* n, const std::string& name, const char* target, int& v) {
        std::string text;
        if (!leaf_text(n, name, target, text)) return false;
        int32_t value = 0;
        // Only a string that is wholly an int32 is taken. Otherwise v keeps its value, and the
        // true return still stops the chain at this element.
        if (formats::parse_whole_int32(text, value))
            v = value;
        else
            refuse_number(name, "Not an integer", text);
        return true;
    }

    // A real that is not a finite number would pass every range check; one
    // stored in single precision must be a finite number there.
    enum class Precision { Double, Single };
    bool leaf(const DOMNode* n, const std::string& name, const char* target, double& v,
              Precision precision = Precision::Double) {
        std::string text;
        if (!leaf_text(n, name, target, text)) return false;
        double value = 0.0;
        // The checks run in order and only the first reason is kept; a refused value leaves v
        // unchanged. Example: 1e39 is finite as a double but not in single precision.
        if (!formats::parse_whole_double(text, value))
            refuse_number(name, "Not a number", text);
        else if (!std::isfinite(value))
            refuse_number(name, "Not a finite number", text);
        else if (precision == Precision::Single && !IsSingleValue(value))
            refuse_number(name, "Not a finite number in single precision", text);
        else
            v = value;
        return true;
    }

    void top(const DOMNode* n, const std::string& name) {
        std::string text;
        if (name == "ProjectName" && first_text(n, text)) {
            check_name(name, text);
            // ProjectName is stored as the file gives it, with control characters included;
            // exeParse refuses them after the walk.
            p_.ProjectName = text;
            echo(name, p_.ProjectName);
        } else if (name == "DestDir" && first_text(n, text)) {
            check_name(name, text);
            p_.destDirText = text;
            p_.hasDestDir = true;
            // DestDir can only be composed here when ProjectName came before it. exeParse composes
            // it again after the walk for the other order.
            if (!p_.ProjectName.empty()) {
                p_.DestDir = p_.ProjectName + "/" + text;
                echo(name, p_.DestDir);
            }
        } else if (name == "Datum" && first_text(n, text)) {
            int32_t datum = 0;
            // Datum is the default EPSG for the regions, fault models and stations that follow it
            // in the file, so one placed after them does not reach them. A bad value leaves the
            // previous Datum and is still echoed.
            if (formats::parse_whole_int32(text, datum))
                p_.Datum = datum;
            else
                refuse_number(name, "Not an integer", text);
            std::cout << "Datum:" << p_.Datum << "\n";
        } else if (section(n, name, "CalcParameter", [&](auto c, const auto& s) { calcParameter(c, s); })) {
        } else if (section(n, name, "CalcOutputSetting", [&](auto c, const auto& s) { outputSetting(c, s); })) {
        } else if (section(n, name, "GeotiffSetting", [&](auto c, const auto& s) { geotiff(c, s); })) {
        }
    }

    void calcParameter(const DOMNode* n, const std::string& name) {
        if (name == "InitialWaveHeightSetting") banner(name);
        if (name == "TsunamiCalcSetting") banner(name);
        if (name == "DynamicDeformationParameter") banner(name);
        if (name == "LayerSet") {
            banner(name);
            // Reset once per LayerSet, not per Layer.
            layer_ = XML_LAYER{};
        }
        if (name == "Region") {
            // The banner number counts Region elements in file order; it is not the RegionNo.
            banner(name + std::to_string(++regionCount_));
            XML_REGION r;
            // Given before the walk, so a region without its own EPSG uses the Datum.
            r.EPSG = p_.Datum;
            section(n, name, "Region", [&](auto c, const auto& s) { region(c, s, r); });
            // The first element of a number stays; a second one is refused by
            // checkXML.
            if (!p_.regionMap.emplace(r.RegionNo, r).second) p_.duplicateRegionNos.push_back(r.RegionNo);
            return;
        }
        // Chained with || so that only the matching section is walked.
        section(n, name, "InitialWaveHeightSetting", [&](auto c, const auto& s) { initialWave(c, s); }) ||
            section(n, name, "TsunamiCalcSetting", [&](auto c, const auto& s) { tsunamiCalc(c, s); }) ||
            section(n, name, "LayerSet", [&](auto c, const auto& s) { layerSet(c, s); }) ||
            section(n, name, "DynamicDeformationParameter",
                    [&](auto c, const auto& s) { leaf(c, s, "FileName", p_.dynamicParam.FileName); }) ||
            section(n, name, "ConstructionLineParameter",
                    [&](auto c, const auto& s) { leaf(c, s, "FileName", p_.constLineParam.FileName); });
    }

    void initialWave(const DOMNode* n, const std::string& name) {
        if (name == "FaultModel") {
            p_.hasFaultModel = true;
            banner(name + std::to_string(++faultCount_));
            XML_FAULT f;
            f.EPSG = p_.Datum;
            section(n, name, "FaultModel",
                    [&](auto c, const auto& s) { leaf(c, s, "EPSG", f.EPSG) || leaf(c, s, "FileName", f.FileName); });
            // EPSG 4326 and 4612 are geographic latitude-longitude systems; any other code is
            // taken as metric.
            f.isLatLon = (f.EPSG == 4326 || f.EPSG == 4612) ? 1 : 0;
            p_.faultModels.push_back(f);
            return;
        }
        if (name == "LinearWaveSource") {
            banner(name);
            section(n, name, "LinearWaveSource", [&](auto c, const auto& s) {
                leaf(c, s, "Type", p_.LinearWaveType) || leaf(c, s, "Height", p_.LinearWaveHeight) ||
                    leaf(c, s, "Width", p_.LinearWaveWidth);
            });
            return;
        }
        // A child matching none of the names is passed over without a message.
        leaf(n, name, "DeformationTolerance", p_.DeformationTolerance) ||
            leaf(n, name, "HorizontalDeformation", p_.HorizontalDeformation) ||
            leaf(n, name, "HydraulicFilter", p_.HydraulicFilter);
    }

    void tsunamiCalc(const DOMNode* n, const std::string& name) {
        if (name == "DispersiveWave") {
            banner(name);
            section(n, name, "DispersiveWave", [&](auto c, const auto& s) {
                leaf(c, s, "MinDepth", p_.MinDepth) || leaf(c, s, "MaxIter", p_.MaxIter) ||
                    leaf(c, s, "ConvergenceValue", p_.ConvergenceValue);
            });
            return;
        }
        // The leaf overload is chosen by the field's type, so each value is read as an integer or
        // a double to match its field.
        leaf(n, name, "TotalTime", p_.TotalTime) || leaf(n, name, "TimeIncrement", p_.TimeIncrement) ||
            leaf(n, name, "TimeNestingCFLLimit", p_.TimeNestingCFLLimit) ||
            leaf(n, name, "TideWaterLevel", p_.TideWaterLevel) || leaf(n, name, "RiseUpType", p_.RiseUpType) ||
            leaf(n, name, "TsunamiLoadingCoefficient", p_.TsunamiLoadingCoefficient) ||
            leaf(n, name, "FlowVelocityLimit", p_.FlowVelocityLimit) ||
            leaf(n, name, "FroudeNumberLimit", p_.FroudeNumberLimit) ||
            leaf(n, name, "SpongeBoundary", p_.SpongeBoundary) ||
            leaf(n, name, "CalculateControl", p_.CalculateControl) ||
            leaf(n, name, "ControlThreshold", p_.ControlThreshold);
    }

    // Layers of one LayerSet share one record: a leaf left out repeats the
    // value of the previous layer.
    void layerSet(const DOMNode* n, const std::string& name) {
        // Children other than Layer are passed over.
        if (!section(n, name, "Layer", [&](auto c, const auto& s) {
                leaf(c, s, "LayerNo", layer_.LayerNo) || leaf(c, s, "GridSize", layer_.GridSize) ||
                    leaf(c, s, "TimeIncrementRatio", layer_.TimeIncrementRatio);
            }))
            return;
        // Keyed by grid size: emplace keeps the first layer of a size, and a later layer of the
        // same size is not stored.
        p_.layerSet.emplace(layer_.GridSize, layer_);
    }

    void grid(const DOMNode* n, const std::string& name, const char* target, XML_GRID& g) {
        section(n, name, target, [&](auto c, const auto& s) {
            // UniformValue must also be finite as a float.
            leaf(c, s, "FileName", g.FileName) || leaf(c, s, "UniformValue", g.UniformValue, Precision::Single);
        });
    }

    void region(const DOMNode* n, const std::string& name, XML_REGION& r) {
        // Any WaveHeight element in any region counts; checkConsistency weighs it against
        // FaultModel.
        if (name == "WaveHeight") p_.hasWaveHeight = true;
        leaf(n, name, "RegionNo", r.RegionNo) || leaf(n, name, "BaseRegionNo", r.BaseRegionNo) ||
            leaf(n, name, "EPSG", r.EPSG) || leaf(n, name, "NonLinearTerm", r.NonLinearTerm) ||
            leaf(n, name, "DispersiveTerm", r.DispersiveTerm) || leaf(n, name, "RegionName", r.RegionName) ||
            leaf(n, name, "GridSize", r.GridSize, Precision::Single);
        // Each grid call tests its own name, so at most one of the five walks this child.
        grid(n, name, "Topography", r.Topography);
        grid(n, name, "RoughnessCoefficient", r.RoughnessCoefficient);
        grid(n, name, "WaveHeight", r.WaveHeight);
        grid(n, name, "ConstructionLineData", r.ConstructionLineData);
        grid(n, name, "LandMap", r.LandMap);
    }

    void station(const DOMNode* n, const std::string& name, const char* target, std::list<XML_STATION>& list) {
        XML_STATION st;
        st.EPSG = p_.Datum;
        // An entry is added for each matching element, even one without FileName; it then keeps
        // the Datum and an empty name.
        if (section(n, name, target,
                    [&](auto c, const auto& s) { leaf(c, s, "EPSG", st.EPSG) || leaf(c, s, "FileName", st.FileName); }))
            list.push_back(st);
    }

    bool output(const DOMNode* n, const std::string& name, const char* target, XML_OUTPUT& o) {
        return section(n, name, target, [&](auto c, const auto& s) { leaf(c, s, "Output", o.Output); });
    }

    bool arrival(const DOMNode* n, const std::string& name, const char* target, XML_ARRIVAL& a) {
        return section(n, name, target, [&](auto c, const auto& s) {
            leaf(c, s, "Output", a.Output) || leaf(c, s, "ThresholdFileName", a.ThresholdFileName);
        });
    }

    void outputSetting(const DOMNode* n, const std::string& name) {
        XML_OUTPUTSETTING& o = p_.outputSetting;
        // OutputStartTime is the only leaf directly in this section.
        if (leaf(n, name, "OutputStartTime", o.OutputStartTime)) return;
        if (name == "Dump1d" || name == "Dump2d" || name == "CoastalPoint" || name == "Land") banner(name);
        section(n, name, "Dump1d",
                [&](auto c, const auto& s) {
                    leaf(c, s, "Interval", o.Dump1d.Interval) || leaf(c, s, "Buffering", o.Dump1d.Buffering) ||
                        leaf(c, s, "Monolithic", o.Dump1d.Monolithic) ||
                        output(c, s, "WaterHeight", o.Dump1d.WaterHeight) ||
                        output(c, s, "TotalDepth", o.Dump1d.TotalDepth) ||
                        output(c, s, "WaterDischarge", o.Dump1d.WaterDischarge);
                    // Runs for every child after the chain, so a StationPos child is taken even
                    // though no name in the chain matches it.
                    station(c, s, "StationPos", p_.stationPosList);
                }) ||
            section(n, name, "Dump2d",
                    [&](auto c, const auto& s) {
                        leaf(c, s, "Interval", o.Dump2d.Interval) ||
                            output(c, s, "WaterHeight", o.Dump2d.WaterHeight) ||
                            output(c, s, "WaterDischarge", o.Dump2d.WaterDischarge);
                    }) ||
            section(n, name, "CoastalPoint",
                    [&](auto c, const auto& s) {
                        leaf(c, s, "Interval", o.CoastalPoint.Interval) ||
                            output(c, s, "WaterHeight", o.CoastalPoint.WaterHeight) ||
                            arrival(c, s, "WaterHeightArrivalTime", o.CoastalPoint.WaterHeightArrivalTime) ||
                            output(c, s, "RelativeWaterHeight", o.CoastalPoint.RelativeWaterHeight) ||
                            arrival(c, s, "RelativeWaterHeightArrivalTime",
                                    o.CoastalPoint.RelativeWaterHeightArrivalTime);
                        // Like StationPos in Dump1d, ExtractPoint is looked for on every child.
                        station(c, s, "ExtractPoint", p_.extractPointList);
                    }) ||
            section(n, name, "Land", [&](auto c, const auto& s) {
                leaf(c, s, "Interval", o.Land.Interval) || output(c, s, "Inundation", o.Land.Inundation) ||
                    arrival(c, s, "InundationArrivalTime", o.Land.InundationArrivalTime);
            });
    }

    void geotiff(const DOMNode* n, const std::string& name) {
        XML_GEOTIFFSETTING& g = p_.geotiffSetting;
        for (auto [target, file] :
             {std::pair{"Topography", &g.Topography}, std::pair{"RoughnessCoefficient", &g.RoughnessCoefficient},
              std::pair{"WaveHeight", &g.WaveHeight}}) {
            // Only the matching entry of the three prints its banner and is walked.
            if (name != target) continue;
            banner(name);
            section(n, name, target, [&](auto c, const auto& s) { leaf(c, s, "FileName", file->FileName); });
        }
    }

    OndraXmlParameter& p_;
    std::vector<std::string> path_;
    XML_LAYER layer_;
    int regionCount_ = 0;
    int faultCount_ = 0;
};

OndraXmlParameter::OndraXmlParameter(const std::string& xmlPath) : xmlFile(xmlPath) {}

bool OndraXmlParameter::exeParse() {
    try {
        // Xerces must be initialised before any of its objects exist; a failure here ends exeParse
        // before any parse.
        xercesc::XMLPlatformUtils::Initialize();
    } catch (...) {
        std::cout.flush();
        std::cerr << "Xerces-C++ Miss Initialize\n";
        return false;
    }
    bool parsed = true;
    std::string cause;  // why the file cannot be read: the detail line after "Miss Parse"
    {
        // "LS" asks the registry for an implementation with load-and-save parsing.
        static const XMLCh kLS[] = {xercesc::chLatin_L, xercesc::chLatin_S, xercesc::chNull};
        xercesc::DOMImplementation* impl = xercesc::DOMImplementationRegistry::getDOMImplementation(kLS);
        xercesc::DOMLSParser* parser =
            impl ? impl->createLSParser(xercesc::DOMImplementationLS::MODE_SYNCHRONOUS, nullptr) : nullptr;
        ParseErrors errors;
        NoExternalResources resolver;
        DepthLimit depth;
        xercesc::SecurityManager security;
        security.setEntityExpansionLimit(kEntityExpansionLimit);
        try {
            // Without a parser, the catch below reports "the parser stopped".
            if (!parser) throw 0;
            xercesc::DOMConfiguration* config = parser->getDomConfig();
            config->setParameter(xercesc::XMLUni::fgDOMErrorHandler, &errors);
            config->setParameter(xercesc::XMLUni::fgDOMResourceResolver, &resolver);
            // External DTDs are not loaded, and default entity resolution is off. Together with
            // the resolver, no other file or URL is read.
            config->setParameter(xercesc::XMLUni::fgXercesLoadExternalDTD, false);
            config->setParameter(xercesc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
            // Expansion beyond kEntityExpansionLimit entity references ends the parse with an
            // error.
            config->setParameter(xercesc::XMLUni::fgXercesSecurityManager, &security);
            parser->setFilter(&depth);
            // The file is opened first, so a missing or unreadable file is reported with the
            // system's cause.
            cause = unreadable(xmlFile);
            if (!cause.empty()) throw 0;
            const xercesc::DOMDocument* doc = parser->parseURI(xmlFile.c_str());
            // Any of the three flags means the document may be cut short, so nothing of it is
            // walked.
            if (resolver.refused || depth.exceeded || errors.failed) throw 0;
            XmlWalk(*this).document(doc);
        } catch (...) {
            std::cout.flush();
            std::cerr << "Miss Parse\n";
            // The refusals stop the parser by an exception of their own.
            if (!cause.empty())
                cause = ": " + cause;
            else if (resolver.refused)
                cause = ": external entity refused > " + resolver.name;
            else if (depth.exceeded)
                cause = ": elements nested deeper than " + std::to_string(kDepthLimit) + " levels";
            else if (errors.failed && errors.line > 0)
                cause = ", line " + std::to_string(errors.line) + ", column " + std::to_string(errors.column) + ": " +
                        errors.message;
            else if (errors.failed)
                cause = ": " + errors.message;
            else
                cause = ": the parser stopped";
            std::cerr << "  ERROR-DETAIL:" << Printable(xmlFile, false) << cause << "\n";
            parsed = false;
        }
        // The parser owns the parsed tree: release it before Xerces terminates.
        if (parser) parser->release();
    }
    // Terminate runs on both paths, after the parser has been released.
    xercesc::XMLPlatformUtils::Terminate();
    if (!parsed) return false;

    // The case directory lies below the project directory, whichever of
    // ProjectName and DestDir comes first in the XML file.
    if (hasDestDir) {
        // Example: ProjectName "P" and DestDir "case" give "P/case", echoed again only if it
        // differs from the one composed during the walk.
        const std::string composed = ProjectName + "/" + destDirText;
        if (composed != DestDir) {
            DestDir = composed;
            echo("DestDir", DestDir);
        }
    }
    // Bad text is reported before a bad number, and only one of the two blocks is printed.
    if (!badText.empty()) return refuse(badText);
    if (!badNumber.empty()) return refuse(badNumber);
    return checkConsistency();
}

bool OndraXmlParameter::checkConsistency() const {
    // Exactly one of WaveHeight and FaultModel must appear: both or neither is refused.
    if (hasWaveHeight == hasFaultModel) {
        tools::print_error_block({"ERROR:XML PARAMETER IS INCONSISTENCY",
                                  "  ERROR-DETAIL:You should make a choice between \"setting Ini Wave Heigh\" or "
                                  "setting \"Fault Parameter\"."});
        return false;
    }
    if (TopographyDeformation && !hasFaultModel) {
        tools::print_error_block(
            {"ERROR:XML PARAMETER IS INCONSISTENCY",
             "  ERROR-DETAIL:If you want to deform grand, You should make a choice setting \"Fault Parameter\".",
             "  ERROR-DETAIL:Particular attention should be given to \"TopographyDeformation\"."});
        return false;
    }
    return true;
}

bool OndraXmlParameter::checkXML() const {
    // Each missing item gets the report "Please set <element>." and returns false.
    auto fail = [&](std::string_view what) { return refuse({"  ERROR-DETAIL:Please set " + std::string(what) + "."}); };
    if (ProjectName.empty()) return fail("<ProjectName>");
    // Only the first fault model's FileName is checked here.
    if (!faultModels.empty() && faultModels.front().FileName.empty()) return fail("<FaultModel>/<FileName>");
    if (TotalTime <= 0.0) return fail("<TotalTime>");
    if (TimeIncrement <= 0.0) return fail("<TimeIncrement>");
    if (regionMap.empty()) return fail("<Region>");
    // Regions are checked in number order, and the first missing or invalid item is reported.
    for (const auto& [no, r] : regionMap) {
        if (r.RegionNo <= 0) return fail("<Region>/<RegionNo>");
        if (r.RegionName.empty()) return fail("<Region>/<RegionName>");
        if (r.BaseRegionNo < 0) return fail("<Region>/<BaseRegionNo>");
        if (r.GridSize <= 0.0) return fail("<Region>/<GridSize>");
        if (r.Topography.FileName.empty()) return fail("<Region>/<Topography>/<FileName>");
    }
    // Numbering is checked before names, so a duplicate number is reported before any duplicate
    // name.
    if (!checkRegionNumbers()) return false;
    // Every file of a region is named from its RegionName: a second region
    // of the same name would overwrite the first one's files.
    std::map<std::string, int> named;
    for (const auto& [no, r] : regionMap) {
        // For a name already taken, first holds the lower region number that has it, for the
        // message.
        const auto [first, fresh] = named.emplace(r.RegionName, no);
        if (fresh) continue;
        return refuse({"  ERROR-DETAIL:Region No.:" + std::to_string(no) + " has the <RegionName> of Region No.:" +
                           std::to_string(first->second) + " > " + r.RegionName,
                       "  ERROR-DETAIL:Please give every region a name of its own."});
    }
    const XML_OUTPUTSETTING& o = outputSetting;
    if ((o.Dump1d.WaterHeight.Output == 1 || o.Dump1d.TotalDepth.Output == 1 || o.Dump1d.WaterDischarge.Output == 1) &&
        stationPosList.empty())
        // "<Dumpld>" (a letter l for the digit 1 of <Dump1d>) is kept on purpose: the message
        // is kept byte for byte, as other programs and users' scripts read it.
        return fail("<Dumpld>/<StationPos>/<FileName>");
    const auto& cp = o.CoastalPoint;
    // Any of the four coastal outputs switched on needs at least one ExtractPoint.
    if ((cp.WaterHeight.Output == 1 || cp.WaterHeightArrivalTime.Output == 1 || cp.RelativeWaterHeight.Output == 1 ||
         cp.RelativeWaterHeightArrivalTime.Output == 1) &&
        extractPointList.empty())
        return fail("<CoastalPoint>/<ExtractPoint>/<FileName>");
    if (cp.WaterHeightArrivalTime.Output == 1 && cp.WaterHeightArrivalTime.ThresholdFileName.empty())
        return fail("<CoastalPoint>/<WaterHeightArrivalTime>/<ThresholdFileName>");
    if (cp.RelativeWaterHeightArrivalTime.Output == 1 && cp.RelativeWaterHeightArrivalTime.ThresholdFileName.empty())
        return fail("<CoastalPoint>/<RelativeWaterHeightArrivalTime>/<ThresholdFileName>");
    if (o.Land.InundationArrivalTime.Output == 1 && o.Land.InundationArrivalTime.ThresholdFileName.empty())
        return fail("<Land>/<InundationArrivalTime>/<ThresholdFileName>");
    // && stops at the first refusal, so at most one block is printed.
    return checkSwitches() && checkFileValues();
}

// Always returns false, so callers can write return refuse(...).
bool OndraXmlParameter::refuse(const std::vector<std::string>& details) const {
    std::vector<std::string> lines{"ERROR:XML OBJECT METHOD",
                                   "  ERROR-DETAIL:Abnormal action at Reading XML File :" + Printable(xmlFile, false)};
    lines.insert(lines.end(), details.begin(), details.end());
    tools::print_error_block(lines);
    return false;
}

bool OndraXmlParameter::checkRegionNumbers() const {
    // A duplicate number is reported first, because the map kept only one region of that number.
    if (!duplicateRegionNos.empty())
        return refuse({"  ERROR-DETAIL:<Region>/<RegionNo> " + std::to_string(duplicateRegionNos.front()) +
                       " is given to more than one region."});
    // The numbers are distinct and positive here: they are 1..n exactly when
    // the largest is n.
    if (regionMap.empty() || regionMap.rbegin()->first == static_cast<int>(regionMap.size())) return true;
    // Example: numbers 1, 2 and 4 have largest 4 but size 3, so they are refused and listed as " 1
    // 2 4".
    std::string numbers;
    for (const auto& [no, r] : regionMap) numbers += " " + std::to_string(no);
    return refuse({"  ERROR-DETAIL:<Region>/<RegionNo> must run from 1 to " + std::to_string(regionMap.size()) +
                   " without gaps >" + numbers});
}

bool OndraXmlParameter::checkSwitches() const {
    // One switch: the element, its value and its values allowed, lo..hi.
    struct Switch {
        std::string element;
        int value, lo, hi;
    };
    const XML_OUTPUTSETTING& o = outputSetting;
    std::vector<Switch> switches{
        {"<InitialWaveHeightSetting>/<HorizontalDeformation>", HorizontalDeformation, 0, 1},
        {"<InitialWaveHeightSetting>/<HydraulicFilter>", HydraulicFilter, 0, 1},
        {"<LinearWaveSource>/<Type>", LinearWaveType, -1, 1},
        {"<TsunamiCalcSetting>/<RiseUpType>", RiseUpType, 0, 1},
        {"<TsunamiCalcSetting>/<SpongeBoundary>", SpongeBoundary, 0, 1},
        {"<TsunamiCalcSetting>/<CalculateControl>", CalculateControl, 0, 1},
        {"<Dump1d>/<Monolithic>", o.Dump1d.Monolithic, 0, 1},
        {"<Dump1d>/<WaterHeight>/<Output>", o.Dump1d.WaterHeight.Output, 0, 1},
        {"<Dump1d>/<TotalDepth>/<Output>", o.Dump1d.TotalDepth.Output, 0, 1},
        {"<Dump1d>/<WaterDischarge>/<Output>", o.Dump1d.WaterDischarge.Output, 0, 1},
        {"<Dump2d>/<WaterHeight>/<Output>", o.Dump2d.WaterHeight.Output, 0, 1},
        {"<Dump2d>/<WaterDischarge>/<Output>", o.Dump2d.WaterDischarge.Output, 0, 1},
        {"<CoastalPoint>/<WaterHeight>/<Output>", o.CoastalPoint.WaterHeight.Output, 0, 1},
        {"<CoastalPoint>/<WaterHeightArrivalTime>/<Output>", o.CoastalPoint.WaterHeightArrivalTime.Output, 0, 1},
        {"<CoastalPoint>/<RelativeWaterHeight>/<Output>", o.CoastalPoint.RelativeWaterHeight.Output, 0, 1},
        {"<CoastalPoint>/<RelativeWaterHeightArrivalTime>/<Output>",
         o.CoastalPoint.RelativeWaterHeightArrivalTime.Output, 0, 1},
        {"<Land>/<Inundation>/<Output>", o.Land.Inundation.Output, 0, 1},
        {"<Land>/<InundationArrivalTime>/<Output>", o.Land.InundationArrivalTime.Output, 0, 1},
    };
    // One NonLinearTerm switch per region, named by its number.
    for (const auto& [no, r] : regionMap)
        switches.push_back({"<Region>/<NonLinearTerm> of Region No.:" + std::to_string(no), r.NonLinearTerm, 0, 1});
    for (const Switch& s : switches) {
        if (s.value >= s.lo && s.value <= s.hi) continue;
        std::string allowed;
        // Example: lo −1, hi 1 gives "-1, 0 or 1"; lo 0, hi 1 gives "0 or 1".
        for (int v = s.lo; v <= s.hi; ++v) allowed += (v == s.lo ? "" : v == s.hi ? " or " : ", ") + std::to_string(v);
        // Only the first switch out of range is reported.
        return refuse({"  ERROR-DETAIL:" + s.element + " must be " + allowed + " > " + std::to_string(s.value)});
    }
    return true;
}

bool OndraXmlParameter::checkFileValues() const {
    // sourcegen reads an IWHConf value up to its first blank or tab, and a
    // value line that begins with "#" holds no value for it.
    auto refused = [&](const std::string& element, const std::string& value) {
        const bool blank = value.find_first_of(" \t") != std::string::npos;
        // Example: "my case" is refused for its blank and "#run" for its leading "#"; "run1"
        // passes.
        if (!blank && (value.empty() || value[0] != '#')) return false;
        refuse({"  ERROR-DETAIL:" + element + (blank ? " holds a blank or tab > " : " begins with \"#\" > ") + value,
                "  ERROR-DETAIL:Write names and paths without blanks, not beginning with \"#\"."});
        return true;
    };
    if (refused("<ProjectName>", ProjectName) || refused("<DestDir>", DestDir)) return false;
    // As in checkXML, only the first fault model's file name is checked.
    if (!faultModels.empty() && refused("<FaultModel>/<FileName>", faultModels.front().FileName)) return false;
    for (const auto& [no, r] : regionMap) {
        if (refused("<Region>/<RegionName>", r.RegionName)) return false;
        // A 2D Binary topography is named unchanged; any other is converted
        // into a file named from the region.
        if (IsBinaryGridName(r.Topography.FileName) &&
            refused("<Region>/<Topography>/<FileName>", r.Topography.FileName))
            return false;
    }
    return true;
}

}  // namespace casegen
