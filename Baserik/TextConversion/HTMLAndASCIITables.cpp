/*
 * Supplies the HTML and ASCII replacement tables of the text conversions. Each function builds its
 * table in a local static on the first call, which the language initialises once even when several
 * threads arrive together, and hands out a reference to it. A text that needs both HTML tables has
 * to go through the escaping one first, since the other writes new ampersands.
 */
#include "Baserik/TextConversion/ConversionTables.h"

#include "Baserik/TextConversion/ReplacementTable.h"

const ReplacementTable& htmlSpecialCharacters()
{
    // To be applied once to a text: the ampersand is a key and also begins each replacement, so a
    // second pass would turn "&lt;" into "&amp;lt;".
    static const ReplacementTable table {
        {u"&", u"&amp;"}, {u"<", u"&lt;"}, {u">", u"&gt;"}, {u"\"", u"&quot;"}, {u"'", u"&#39;"}};
    return table;
}

const ReplacementTable& unicodeToHTML()
{
    // The replacements are finished HTML; escaping them afterwards would turn "&auml;" into
    // "&amp;auml;". Some entries give up the character itself: "€" becomes the letters "EUR" and a
    // tab becomes one blank.
    static const ReplacementTable table {
        // U+00A1 to U+00BF
        {u"¡", u"&iexcl;"}, {u"¢", u"&cent;"}, {u"£", u"&pound;"}, {u"¤", u"&curren;"}, {u"¥", u"&yen;"},
        {u"¦", u"&brvbar;"}, {u"§", u"&sect;"}, {u"¨", u"&uml;"}, {u"©", u"&copy;"}, {u"ª", u"&ordf;"},
        {u"«", u"&laquo;"}, {u"¬", u"&not;"}, {u"\u00AD", u"&shy;"}, {u"®", u"&reg;"}, {u"¯", u"&macr;"},
        {u"°", u"&deg;"}, {u"±", u"&plusmn;"}, {u"²", u"&sup2;"}, {u"³", u"&sup3;"}, {u"´", u"&acute;"},
        {u"µ", u"&micro;"}, {u"¶", u"&para;"}, {u"·", u"&middot;"}, {u"¸", u"&cedil;"}, {u"¹", u"&sup1;"},
        {u"º", u"&ordm;"}, {u"»", u"&raquo;"}, {u"¼", u"&frac14;"}, {u"½", u"&frac12;"}, {u"¾", u"&frac34;"},
        {u"¿", u"&iquest;"},
        // Letters by name
        {u"Á", u"&Aacute;"}, {u"Ñ", u"&Ntilde;"}, {u"ñ", u"&ntilde;"}, {u"Ä", u"&Auml;"}, {u"à", u"&agrave;"},
        {u"á", u"&aacute;"}, {u"â", u"&acirc;"}, {u"è", u"&egrave;"}, {u"é", u"&eacute;"}, {u"ê", u"&ecirc;"},
        {u"ò", u"&ograve;"}, {u"ó", u"&oacute;"}, {u"ô", u"&ocirc;"}, {u"ù", u"&ugrave;"}, {u"ú", u"&uacute;"},
        {u"û", u"&ucirc;"}, {u"ä", u"&auml;"}, {u"Ö", u"&Ouml;"}, {u"Å", u"&Aring;"}, {u"å", u"&aring;"},
        {u"ö", u"&ouml;"}, {u"Ü", u"&Uuml;"}, {u"ß", u"&szlig;"}, {u"ü", u"&uuml;"},
        // Polish letters by character reference
        {u"Ą", u"&#x0104;"}, {u"Ć", u"&#x0106;"}, {u"Ę", u"&#x0118;"}, {u"Ł", u"&#x0141;"}, {u"Ń", u"&#x0143;"},
        {u"Ó", u"&#x00D3;"}, {u"Ś", u"&#x015A;"}, {u"Ź", u"&#x0179;"}, {u"Ż", u"&#x017B;"}, {u"ą", u"&#x0105;"},
        {u"ć", u"&#x0107;"}, {u"ę", u"&#x0119;"}, {u"ł", u"&#x0142;"}, {u"ń", u"&#x0144;"}, {u"ś", u"&#x015B;"},
        {u"ź", u"&#x017A;"}, {u"ż", u"&#x017C;"},
        // Others; typographic double quotes become plain ones, escaped like the text's own.
        {u"“", u"&quot;"}, {u"„", u"&quot;"}, {u"\u201F", u"&quot;"}, {u"•", u"&middot;"}, {u"€", u"EUR"},
        {u"\u20A0", u"EUR"}, {u"\t", u" "}, {u"☠", u"..."},
    };
    return table;
}

const ReplacementTable& unicodeToASCII()
{
    // Only the German umlauts and the sharp s have entries. A capital gives a capital and a small
    // letter, so "ÄRGER" becomes "AeRGER".
    static const ReplacementTable table {
        {u"ä", u"ae"}, {u"ö", u"oe"}, {u"ü", u"ue"}, {u"Ä", u"Ae"}, {u"Ö", u"Oe"}, {u"Ü", u"Ue"}, {u"ß", u"ss"}};
    return table;
}
