// Json::parse: one tokenizer and one parser per call, no shared state.
#include "ingestdesk/json/Json.h"

#include "ingestdesk/json/JsonLexer.h"
#include "ingestdesk/json/JsonParser.h"

namespace Json {

QVariant parse(const QByteArray &json, QString *errorText)
{
    Lexer lexer(json);
    Parser parser;
    if (!parser.parse(&lexer) && errorText)
        *errorText = parser.errorText();
    return parser.result();
}

} // namespace Json
