/*
 * Gathers small services used around the school's data: the server clock, the writing of a
 * setting, a test mail, the notice of an unavailable SMS service, the country lists and a few text
 * rules. The first two go straight to DataModule1, which must exist by then. The test mail takes
 * its account from GlobalParams and shares the communication library held in GlobalVar. The
 * country names and codes are two parallel lists tied together by position alone, which
 * CountryNameOfCode relies on.
 */
#include "core/SchoolServices.h"

#include "core/CommLibrary.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Messages.h"
#include "platform/rtf/RtfWriter.h"

#include <QSettings>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

TDateTime GetServerNow()
{
    return DataModule1->GetServerDateTime();
}

void SetParameter(const QString &code, const QString &value)
{
    DataModule1->SetParameter(code, value);
}

namespace {

// The body of the verification mail as a rich-text document.
void BuildTestMailBody(QTextDocument &document)
{
    // The cursor writes straight into the caller's document, so nothing has to be returned. Each
    // text is inserted with its own format; otherwise the second one would take over the 16-point
    // size of the title.
    QTextCursor cursor(&document);
    QTextCharFormat title;
    title.setFontPointSize(16);
    title.setForeground(Qt::black);
    cursor.insertText(QStringLiteral("QUIO est correctement configuré pour l'envoi de vos mails !"), title);
    QTextCharFormat body;
    body.setFontPointSize(8);
    body.setFontWeight(QFont::Normal);
    cursor.insertBlock();
    // Of the three new blocks, the first ends the title's paragraph and the body text goes into
    // the last, which leaves two empty lines between them. They also show in the plain text when
    // SendTestMail falls back on it.
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(
        QStringLiteral("Ce message a été envoyé à partir d'QUIO version ") + GetProgramVersion(), body);
    cursor.insertBlock();
}

} // namespace

// Sends a mail with the loaded SMTP settings and tells whether the library reported no error. The
// body is built once as a rich-text document, written as RTF and converted to HTML by the same
// library that sends it, so the library must be there before the body is prepared. A sending error
// is shown to the user here; a caller that gets false need not repeat it, except when the library
// did not load, for which this function shows nothing itself.
bool SendTestMail(const QString &recipient)
{
    TSmtpParam smtp;
    smtp.Server = GlobalParams.SMTP_SRV;
    smtp.Port = GlobalParams.SMTP_PORT;
    smtp.UserName = GlobalParams.SMTP_USER;
    smtp.Password = GlobalParams.SMTP_PASS;
    // A user name without a password, or the reverse, counts as no credentials and leaves 0.
    // SMTP_TLS is tested afterwards because it takes precedence: with it set the value is 2,
    // whether or not credentials are given.
    smtp.Security = (!smtp.UserName.isEmpty() && !smtp.Password.isEmpty()) ? 1 : 0;
    if (GlobalParams.SMTP_TLS)
        smtp.Security = 2;

    // The library is loaded at the first need and kept in GlobalVar for later calls. After a
    // failed load the pointer stays null, so the next call tries again.
    if (!GlobalVar.CommLibrary)
        GlobalVar.CommLibrary = LoadCommLibrary();
    if (!GlobalVar.CommLibrary)
        return false;

    QTextDocument document;
    BuildTestMailBody(document);
    // Latin-1 maps each byte of the RTF to the character of the same number, so the conversion to
    // QString loses nothing.
    const QString html = ConvertRtfToHtml(GlobalVar.CommLibrary, QString::fromLatin1(WriteRtf(document)));
    // Without HTML the plain text goes as the text body: sent as HTML, its
    // line ends would be lost.
    const QString text = html.isEmpty() ? document.toPlainText() : QString();
    const QString error =
        SendMailViaComm(GlobalVar.CommLibrary, smtp, kTestMailSubject, GlobalParams.EMAIL_SNDR,
                        GlobalParams.EMAIL_RSPN, recipient, QString(), text, html, QString());
    // An empty text means success; anything else is the reason, shown after the fixed sentence.
    if (!error.isEmpty()) {
        ShowWarning(QStringLiteral("Votre courriel de vérification n'a pas été envoyé.\r\n"
                                   "Le message d'erreur est le suivant : ") +
                    error);
        return false;
    }
    return true;
}

QString SmsStatusPageAddress()
{
    // Without the setting, value gives an invalid QVariant and the result is the empty text, which
    // IsSmsServiceDisabled takes as no page to mention. The setting is looked up at each call, not
    // kept.
    return QSettings().value(QStringLiteral("Deploiement/PageEtatSms")).toString().trimmed();
}

// Recognises the answer of a disabled SMS service and tells the user at once, so a caller that
// gets true has no message left to show. Calling it twice on one answer shows the box twice.
bool IsSmsServiceDisabled(const QString &answer)
{
    // The shortened wording matches both "is disable" and "is disabled" anywhere in the answer;
    // the case must match.
    if (!answer.contains(QLatin1String("is disable")))
        return false;
    QString text = QStringLiteral("Le service SMS est actuellement indisponible.");
    const QString page = SmsStatusPageAddress();
    if (!page.isEmpty())
        text += QStringLiteral("\r\nConsultez l'état du service sur la page ") + page;
    ShowError(text);
    return true;
}

const QStringList &CountryNames()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList names = [] {
        // The order is that of kCountryCodes, not the alphabet: COMORES stands between ARABIE
        // SAOUDITE and ARGENTINE, as "KM" does between "SA" and "AR". A name added, removed or
        // moved here needs the same change there, or every country after it gets the wrong name.
        static const char *const kCountryNames[] = {
            "AFGHANISTAN",
            "AFRIQUE DU SUD",
            "AFRIQUE NON SPECIFIE",
            "ALBANIE",
            "ALGÉRIE",
            "ALLEMAGNE",
            "AMERIQUE NON SPECIFIE",
            "ANDORRE",
            "ANGOLA",
            "ANTIGUA ET BARBUDA",
            "ARABIE SAOUDITE",
            "COMORES",
            "ARGENTINE",
            "ARMÉNIE",
            "ASIE NON SPECIFIE",
            "AUSTRALIE",
            "AUTRICHE",
            "AZERBAÏDJAN",
            "BAHAMAS",
            "BAHREÏN",
            "BANGLADESH",
            "BARBADE",
            "BELGIQUE",
            "BELIZE",
            "BÉNIN",
            "BHOUTAN",
            "BIELORUSSIE (BELARUS)",
            "BOLIVIE",
            "BOSNIE-HERZÉGOVINE",
            "BOTSWANA",
            "BRÉSIL",
            "BRUNÉI",
            "BULGARIE",
            "BURKINA FASO",
            "BURUNDI",
            "CAMBODGE",
            "CAMEROUN",
            "CANADA",
            "CAP-VERT",
            "CHILI",
            "CHINE",
            "TAIWAN",
            "CHYPRE",
            "COLOMBIE",
            "CONGO (BRAZZAVILLE)",
            "CONGO (KINSHASA - ex ZAÏRE)",
            "COREE DU NORD",
            "COREE DU SUD",
            "COSTA RICA",
            "CÔTE D'IVOIRE",
            "CROATIE",
            "CUBA",
            "DANEMARK",
            "RÉPUBLIQUE DOMINICAINE",
            "DOMINIQUE",
            "EL SALVADOR",
            "ÉMIRATS ARABES UNIS",
            "ÉQUATEUR",
            "ESPAGNE",
            "ESTONIE",
            "ÉTATS-UNIS",
            "ÉTHIOPIE",
            "EUROPE NON SPECIFIE",
            "FIDJI",
            "FINLANDE",
            "FRANCE",
            "GABON",
            "GAMBIE",
            "GÉORGIE",
            "GHANA",
            "ROYAUME-UNI",
            "GRÈCE",
            "GRENADE",
            "GUATEMALA",
            "GUINÉE",
            "GUINÉE ÉQUATORIALE",
            "GUINEE BISSAU",
            "GUYANA",
            "HAÏTI",
            "HONDURAS",
            "HONG-KONG",
            "HONGRIE",
            "ÎLES SALOMON",
            "INDE",
            "APATRIDES OU INDETERMINÉS",
            "INDONÉSIE",
            "IRAK",
            "IRAN",
            "IRLANDE",
            "ISLANDE",
            "ISRAËL",
            "ITALIE",
            "JAMAÏQUE",
            "JAPON",
            "JORDANIE",
            "KAZAKHSTAN",
            "KENYA",
            "KIRGHIZISTAN",
            "KIRIBATI",
            "KOWEÏT",
            "LAOS",
            "LESOTHO",
            "LETTONIE",
            "LIBAN",
            "LIBÉRIA",
            "LIBYE",
            "LIECHTENSTEIN",
            "LITUANIE",
            "LUXEMBOURG",
            "MACÉDOINE",
            "MALAISIE",
            "MALAWI",
            "MALDIVES",
            "MALI",
            "MALTE",
            "MAROC",
            "MAURICE",
            "MAURITANIE",
            "MEXIQUE",
            "MOLDAVIE",
            "MONACO",
            "MONGOLIE",
            "MOZAMBIQUE",
            "BIRMANIE (MYANMAR)",
            "NAMIBIE",
            "NAURU",
            "NÉPAL",
            "NICARAGUA",
            "NIGER",
            "NIGÉRIA",
            "NORVÈGE",
            "NOUVELLE-ZÉLANDE",
            "OCEANIE NON SPECIFIE",
            "OUGANDA",
            "OUZBÉKISTAN",
            "PAKISTAN",
            "PALESTINE",
            "PANAMA",
            "PAPOUASIE-NOUVELLE-GUINÉE",
            "PARAGUAY",
            "PAYS-BAS",
            "PÉROU",
            "PHILIPPINES",
            "PITCAIRN",
            "POLOGNE",
            "PORTUGAL",
            "QATAR",
            "REFUGIES POLITIQUES",
            "REFUGIE ONU",
            "EGYPTE",
            "MADAGASCAR",
            "REPUBLIQUE CENTRAFRICAINE",
            "DJIBOUTI",
            "SAINTE LUCIE",
            "SLOVAQUIE",
            "VIETNAM",
            "TCHEQUIE",
            "REUNION",
            "ROUMANIE",
            "RUSSIE",
            "RWANDA",
            "SAINT-MARIN",
            "CITÉ DU VATICAN",
            "SAINT-VINCENT ET LES GRENADINES",
            "SAMOA",
            "SAO TOMÉ ET PRINCIPE",
            "SÉNÉGAL",
            "SEYCHELLES",
            "SIERRA LEONE",
            "SINGAPOUR",
            "SLOVÉNIE",
            "SOMALIE",
            "SOUDAN",
            "SRI LANKA",
            "SAINT-CHRISTOPHE ET NEVIS",
            "SUÈDE",
            "SUISSE",
            "OMAN",
            "SURINAME",
            "SWAZILAND",
            "SYRIE",
            "TADJIKISTAN",
            "TANZANIE",
            "TCHAD",
            "THAÏLANDE",
            "TOGO",
            "TONGA",
            "TRINIDAD ET TOBAGO",
            "TUNISIE",
            "TURKMÉNISTAN",
            "TURQUIE",
            "TUVALU",
            "UKRAINE",
            "URUGUAY",
            "VANUATU",
            "VENEZUELA",
            "YÉMEN",
            "YOUGOSLAVIE",
            "ZAMBIE",
            "ZIMBABWE",
        };
        // The list opens with an empty entry, a blank choice that has no counterpart among the
        // codes. Names are therefore one position further than their codes.
        QStringList list{QString()};
        // The names hold accented letters and are read as UTF-8; the codes are plain ASCII, for
        // which Latin-1 is enough.
        for (const char *name : kCountryNames)
            list << QString::fromUtf8(name);
        return list;
    }();
    return names;
}

const QStringList &CountryCodes()
{
    static const QStringList codes = [] {
        // Not all codes have two letters: "AFR", "CHINE-TAIWAN" and "REFUGIE ONU" are entries too,
        // so no fixed length can be assumed.
        static const char *const kCountryCodes[] = {
            "AF", "ZA", "AFR", "AL", "DZ", "DE", "AME", "AD", "AO", "AG", "SA", "KM", "AR", "AM", "ASI", "AU",
            "AT", "AZ", "BS", "BH", "BD", "BB", "BE", "BZ", "BJ", "BT", "BY", "BO", "BA", "BW", "BR", "BN",
            "BG", "BF", "BI", "KH", "CM", "CA", "CV", "CL", "CN", "CHINE-TAIWAN", "CY", "CO", "CG", "CD",
            "KP", "KR", "CR", "CI", "HR", "CU", "DK", "DO", "DM", "SV", "AE", "EC", "ES", "EE", "US", "ET",
            "EUR", "FJ", "FI", "FR", "GA", "GM", "GE", "GH", "GB", "GR", "GD", "GT", "GN", "GQ", "GW", "GY",
            "HT", "HN", "HK", "HU", "SB", "IN", "API", "ID", "IQ", "IR", "IE", "IS", "IL", "IT", "JM", "JP",
            "JO", "KZ", "KE", "KG", "KI", "KW", "LA", "LS", "LV", "LB", "LR", "LY", "LI", "LT", "LU", "MK",
            "MY", "MW", "MV", "ML", "MT", "MA", "MU", "MR", "MX", "MD", "MC", "MN", "MZ", "MM", "NA", "NR",
            "NP", "NI", "NE", "NG", "NO", "NZ", "OCE", "UG", "UZ", "PK", "PS", "PA", "PG", "PY", "NL", "PE",
            "PH", "PITCAIRN", "PL", "PT", "QA", "REF", "REFUGIE ONU", "EG", "MG", "CF", "DJ", "LC", "SK",
            "VN", "CZ", "RE", "RO", "RU", "RW", "SM", "VA", "VC", "WS", "ST", "SN", "SC", "SL", "SG", "SI",
            "SO", "SD", "LK", "KN", "SE", "CH", "OM", "SR", "SZ", "SY", "TJ", "TZ", "TD", "TH", "TG", "TO",
            "TT", "TN", "TM", "TR", "TV", "UA", "UY", "VU", "VE", "YE", "YU", "ZM", "ZW",
        };
        QStringList list;
        for (const char *code : kCountryCodes)
            list << QString::fromLatin1(code);
        return list;
    }();
    return codes;
}

QString CountryNameOfCode(const QString &code)
{
    // The match is exact, case included: "be" is not found, nor is an empty code, and both give
    // the empty text.
    const qsizetype index = CountryCodes().indexOf(code);
    // The added 1 skips the blank entry of the names: "BE" is at 22 and BELGIQUE at 23. With
    // value, a position past the end would give an empty text instead of a failed access.
    return index < 0 ? QString() : CountryNames().value(index + 1);
}

bool ContainsM(const QString &text)
{
    // Only the capital counts, at any position: "1M" passes, "m" does not.
    return text.contains(QLatin1Char('M'));
}

bool IsFundamentalCode(const QString &text)
{
    // Here the letter must come first, so "1M", which ContainsM accepts, is refused. An empty text
    // gives false.
    return text.startsWith(QLatin1Char('M')) || text.startsWith(QLatin1Char('P'));
}

// Brings both sides of the dash to a fixed width with leading zeros: "123-45" becomes
// "0000000123-00045". A side already longer than its width is kept whole.
QString PadRegistrationNumber(const QString &text)
{
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    // Text without a dash gives an empty result, not the text itself, so a caller can tell that it
    // was not in the expected form.
    if (dash < 0)
        return QString();
    // Only the first dash separates; a later one belongs to the right side and counts in its
    // width, so "1-2-3" gives "0000000001-002-3".
    return text.left(dash).rightJustified(10, QLatin1Char('0')) + QLatin1Char('-') +
           text.mid(dash + 1).rightJustified(5, QLatin1Char('0'));
}
