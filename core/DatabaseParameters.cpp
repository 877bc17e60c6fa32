/*
 * Loads the school's settings from the PARAM table into GlobalParams and tells the settings window
 * how each one is read and written. One constexpr table ties a code to a rule and to a field, and
 * LoadParameters walks ParamCodes, finds the code's row and lets ParamReader convert its text by
 * that rule. The derived fields, the long parameters, the registry settings and the pictures
 * follow, in that order, because several are computed from fields just loaded. Unreadable values
 * are replaced and mostly logged rather than stopping the load; undecipherable secrets are
 * gathered and shown once at the end. The Param... functions at the bottom look up the same table,
 * so an edited value keeps the meaning it has when loaded.
 */
#include "core/Database.h"

#include "core/GlobalRecords.h"
#include "core/ParamCodes.h"
#include "core/ParamEdition.h"
#include "core/ParamValues.h"
#include "core/Secrets.h"
#include "core/base/DateParsing.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"

#include <QDebug>
#include <QHash>
#include <QSettings>
#include <algorithm>
#include <variant>

namespace {
using P = TQuioGlobalParams;

// How a PARAM text becomes its field.
enum class Rule {
    Flag,          // exactly "1"
    Text,          // as stored (secrets deciphered)
    IntLenient,    // the default when not an integer, silently
    IntStrict,     // the default when not an integer, with a warning
    ByteStrict,    // the same, and 0..255
    IntEmptyZero,  // 0 when empty, else IntStrict with 0
    IntStrictZero, // IntStrict with 0
    FlagNumberOne, // the integer equals 1
    FlagActif,     // the row's ACTIF as an integer equals 1
    FlagNotOne,    // anything but exactly "1"
    FlagZero,      // exactly "0"
    FlagTwo,       // exactly "2"
    Float,
    Money,
    Time,
    DateTime,     // 0 when empty or unreadable
    DateTimeBoth, // also 0 when the time part is missing
    SmsSynch,     // 28 August of ANNEE at 06:00 when empty or unreadable
    SmsSynch2,    // 20 August of ANNEE at 06:00
    StreetNumber, // appended to ADRS_ECOLE
};

using FieldRef =
    std::variant<QString P::*, int P::*, quint8 P::*, bool P::*, double P::*, Currency P::*, TDateTime P::*>;

// A table entry holds a pointer to member, not an address, so the table can be constexpr and works
// on whichever parameter object ParamReader is given.
struct Binding
{
    // Compared exactly, case included, with the entries of ParamCodes and with the text of
    // CODE_PARAM.
    std::string_view code;
    Rule rule;
    // The alternative held here must be the one FieldKind gives for the rule; BindingsAreSound
    // checks this at compile time.
    FieldRef field;
};

// Builds the code from the field's own name, so the two cannot drift apart. Entries whose code and
// field differ, NUM_ECOLE and PRJ_GARDER, are written out in full instead.
#define PARAM(rule, name)                                                                                    \
    Binding                                                                                                  \
    {                                                                                                        \
#name, Rule::rule, &P::name                                                                          \
    }

// The field of each loaded code; the codes absent here are not loaded.
constexpr Binding kBindings[] = {
    PARAM(IntLenient, NB_J_LETR1),
    PARAM(IntLenient, NB_J_LETR2),
    PARAM(IntLenient, NB_J_LETR3),
    PARAM(Text, NOM_ECOLE),
    PARAM(Text, ADRS_ECOLE),
    {"NUM_ECOLE", Rule::StreetNumber, &P::ADRS_ECOLE},
    PARAM(Text, CP_ECOLE),
    PARAM(Text, LOCA_ECOLE),
    PARAM(IntLenient, ANNEE),
    PARAM(Text, TEL_ECOLE),
    PARAM(Text, IMPLANTA),
    PARAM(Text, SRCINFELEV),
    PARAM(Text, NOM_OFFIC),
    PARAM(Text, DIR_NOM),
    PARAM(Text, DIR_PRENOM),
    PARAM(Text, DIR_FONCT),
    PARAM(Flag, ABSCOURIMP),
    PARAM(IntLenient, MAXDEMIJOU),
    PARAM(Flag, MERCRED_PM),
    PARAM(ByteStrict, CLASSDISPL),
    PARAM(IntStrict, FRMT_CARTE),
    PARAM(Text, COMM_BULLE),
    PARAM(IntLenient, COLORECHEC),
    PARAM(IntLenient, SMS_SENDER),
    PARAM(Text, SMS_CPTCLI),
    PARAM(Text, SMS_LOGCLI),
    PARAM(Text, SMS_PASCLI),
    PARAM(Text, SMS_ACRECO),
    PARAM(Text, FASE),
    PARAM(Flag, MD_PREINSC),
    PARAM(IntStrict, TOTPERIODE),
    PARAM(Flag, COMMENTBUL),
    PARAM(IntStrict, PROFVISION),
    PARAM(IntStrict, OPENZONE),
    PARAM(IntStrict, OLDBULPROF),
    PARAM(IntStrict, LETTRE_PDL),
    PARAM(Flag, COL_SORTIE),
    PARAM(FlagActif, ABS_WORD),
    PARAM(IntStrict, COMP_MAITR),
    PARAM(IntStrict, COMP_NMAIT),
    PARAM(Flag, XEROX_PERS),
    PARAM(Text, SMS_PROXY),
    PARAM(Text, SMS_PXPORT),
    PARAM(Text, SMTP_SRV),
    PARAM(Text, EMAIL_ABS),
    PARAM(IntStrict, SMTP_SEND),
    PARAM(Text, EMAIL_SNDR),
    PARAM(Text, EMAIL_RSPN),
    PARAM(Flag, IMP_TITUL),
    PARAM(Flag, CER_IMPL),
    PARAM(Text, WEB_URL),
    PARAM(Flag, BUL_GROUPE),
    PARAM(IntLenient, TYPE_SCAN),
    PARAM(Flag, USE_LOGO),
    PARAM(Text, GA_IMPL1),
    PARAM(Text, GA_IMPL2),
    PARAM(IntLenient, COTE_EDU),
    PARAM(IntLenient, PERIOD_PIA),
    PARAM(Flag, EV_COMP_1E),
    PARAM(Money, PRIX_REPAS),
    PARAM(Text, NUM_CPT),
    PARAM(Flag, SCAN_DIR),
    PARAM(Flag, MOD_REPAS),
    PARAM(Text, CODE_NC),
    PARAM(Flag, BUL_MODULE),
    PARAM(DateTime, SYNCH_PTS),
    PARAM(Flag, BUL_PONDER),
    PARAM(Flag, RESTR_EDUC),
    PARAM(IntStrictZero, MODIF_JOUR),
    PARAM(IntStrict, AN_NEWPIA),
    PARAM(Text, EMAIL_EXP),
    PARAM(Flag, SYSTEM_MSG),
    PARAM(Text, VIR_COMPTE),
    PARAM(Text, VIR_BIC),
    PARAM(Text, VIR_NOMECO),
    PARAM(Text, VIR_ADRESS),
    PARAM(Text, VIR_CP),
    PARAM(Text, VIR_LOCALI),
    PARAM(IntStrictZero, RAP_LIMDAY),
    PARAM(Flag, ALLELV_PRF),
    PARAM(Flag, FORCE_PROF),
    PARAM(ByteStrict, TYPE_BANK),
    PARAM(Flag, SYNCH_COM),
    PARAM(Float, REPA_LIMIT),
    PARAM(Text, WEB_ECOLE),
    PARAM(Flag, SYNCH_CDC),
    PARAM(Float, REPA_ALERT),
    PARAM(IntLenient, WEB_VERS),
    PARAM(Text, REPA_COMPT),
    PARAM(Text, REPA_BIC),
    PARAM(Text, REPA_ECOLE),
    PARAM(Text, REPA_ADRES),
    PARAM(Text, REPA_LOCAL),
    PARAM(Text, REPA_CP),
    PARAM(ByteStrict, REPA_TYP_B),
    PARAM(DateTime, SYNCH_ABS),
    PARAM(DateTime, SYNCH_COMM),
    PARAM(DateTime, SYNCH_PHOT),
    PARAM(Flag, POURC_OME),
    PARAM(Flag, NO_AJOURNE),
    PARAM(Time, REPA_HEURE),
    PARAM(Flag, NOCHK_GRIL),
    PARAM(Flag, ELEV_2SESS),
    PARAM(Flag, REPA_MULTI),
    PARAM(Flag, PRC_ZORNE),
    PARAM(IntStrict, PROV_FRAIS),
    PARAM(Flag, SCANALLPER),
    PARAM(Flag, PIAERASMUS),
    PARAM(Flag, SIGNATURE),
    PARAM(Flag, SYNCH_REPA),
    PARAM(Flag, SIEL_MAIL),
    PARAM(Flag, PIA_CONFIG),
    PARAM(Text, SCAN_UPDIR),
    PARAM(IntEmptyZero, CODE_BORNE),
    PARAM(IntStrict, BORNE_EXTE),
    PARAM(IntStrict, BORNE_INTE),
    PARAM(IntStrict, BORNE_FACT),
    PARAM(IntStrict, BORNE_PERS),
    PARAM(Text, SCAN_FTP_A),
    PARAM(Text, SCAN_FTP_U),
    PARAM(Text, SCAN_FTP_P),
    PARAM(Flag, FLG_PROVIS),
    PARAM(IntStrict, TYPE_DECOM),
    PARAM(Flag, FLG_FRAIS),
    PARAM(DateTime, SYNCH_RPS),
    PARAM(Flag, PRJ_VISA),
    PARAM(Text, TAB_IMPLAN),
    PARAM(Flag, PRJ_EXDEF),
    PARAM(Flag, FLG_ABS_SY),
    PARAM(Flag, BYPASS1),
    PARAM(FlagNotOne, NO_LOG_ELE),
    PARAM(Flag, MOD_TOLVIR),
    PARAM(Flag, FLG_RESERV),
    PARAM(DateTimeBoth, SYNCH_EVAL),
    PARAM(DateTimeBoth, SYNCH_MODU),
    PARAM(Flag, LMV_QUALIF),
    PARAM(Flag, PRJ_ACTIVI),
    PARAM(Flag, PRJ_DOCUSE),
    PARAM(Text, SMTP_USER),
    PARAM(Text, SMTP_PASS),
    PARAM(IntLenient, SMTP_PORT),
    PARAM(Flag, PRJ_CONNEC),
    PARAM(Text, MAIL_ECOLE),
    PARAM(Flag, FLG_TARIF),
    PARAM(Flag, CODE_REPAS),
    PARAM(Flag, RFID_REPAS),
    PARAM(Flag, PRJ_FONDAM),
    PARAM(Flag, REPA_BONUS),
    PARAM(IntEmptyZero, REGL_TARIF),
    PARAM(IntLenient, SCAN_REPA1),
    PARAM(Flag, FRAIS_BIBL),
    PARAM(Flag, MULTI_SIEL),
    PARAM(Flag, SOLDE_FACT),
    PARAM(IntStrict, NBR_RESERV),
    PARAM(FlagNumberOne, FIX_APOSTR),
    PARAM(FlagNumberOne, DASPA_EXP),
    PARAM(FlagNumberOne, MODULE_UPD),
    PARAM(IntStrict, MAX_EXTRA),
    PARAM(Flag, COMTITU_EX),
    PARAM(IntLenient, RDP_DOC),
    PARAM(Flag, PRJ_INSCRI),
    PARAM(Flag, FLG_CONGE),
    PARAM(IntEmptyZero, REPAS_LMV),
    PARAM(DateTimeBoth, TABL_PHOTO),
    PARAM(IntStrict, TABL_REPAS),
    PARAM(Text, PMS_NOM),
    PARAM(Text, PMS_ADRESS),
    PARAM(Text, PMS_CP),
    PARAM(Text, PMS_LOCALI),
    PARAM(Text, WIN_SRV_IP),
    PARAM(Text, WIN_DOMAIN),
    PARAM(Text, WIN_USR_OU),
    PARAM(Text, WIN_GRP),
    PARAM(Text, WIN_GRP_OU),
    PARAM(IntLenient, TYPE_PO),
    PARAM(Flag, SMTP_TLS),
    {"PRJ_GARDER", Rule::Flag, &P::PRJ_GARDERI},
    PARAM(Flag, RESERV_H24),
    PARAM(Flag, MATR_MODIF),
    PARAM(Flag, FULLINSCRI),
    PARAM(Flag, REP_PRIMJ2),
    PARAM(Flag, REP_MULRES),
    PARAM(IntLenient, MODUL_TEND),
    PARAM(Flag, PV_EDUC),
    PARAM(Float, REPA_LIMIF),
    PARAM(Flag, FAIT_LMV),
    PARAM(Flag, REPAS_EXTE),
    PARAM(Flag, NEW_SEARCH),
    PARAM(Flag, REPA_MERCR),
    PARAM(Flag, POINTEUSE),
    PARAM(Flag, ARCHIV_REP),
    PARAM(IntStrict, SCAN_FTP_T),
    PARAM(IntStrict, LIV_CAT_VT),
    PARAM(FlagZero, OLD_REGIST),
    PARAM(IntLenient, RET_SANCT),
    PARAM(Flag, STAGE_LMV),
    PARAM(IntStrict, POURC_PRT),
    PARAM(Flag, TAB_CONSCL),
    PARAM(IntLenient, CORRECTIF),
    PARAM(IntLenient, SMS_ABS),
    PARAM(Flag, RESCLA_SEC),
    PARAM(FlagTwo, PRJ_BULPVE),
    PARAM(Flag, PRJ_PERSO),
    PARAM(SmsSynch, SMS_SYNCH),
    PARAM(Flag, FOND_SPEC),
    PARAM(Text, GRPPER_ACT),
    PARAM(Text, JUS_EX_LMV),
    PARAM(Flag, FRAIS_ADAP),
    PARAM(Flag, LMV_INDICA),
    PARAM(DateTime, SYNCH_PVE),
    PARAM(Text, API_URL),
    PARAM(Flag, PRJ_CARNET),
    PARAM(Flag, PRJ_SIGNAL),
    PARAM(Text, GARD_ONE_N),
    PARAM(Text, ECOLE_BCE),
    PARAM(IntLenient, TABL_RESER),
    PARAM(Flag, R_IF_PAYAN),
    PARAM(Flag, R_IS_PAYAN),
    PARAM(IntStrict, NO_EXA_DEC),
    PARAM(Flag, SMS_CLEAN),
    PARAM(Text, CODE_FASE2),
    PARAM(DateTime, SYNCH_GARD),
    PARAM(Time, REPA_HEURF),
    PARAM(Flag, PRJ_MAIL2),
    PARAM(Flag, PRJ_BUL_FO),
    PARAM(Text, TABL_FTP_A),
    PARAM(Text, TABL_FTP_U),
    PARAM(Text, TABL_FTP_P),
    PARAM(Flag, SMS_EXTEND),
    PARAM(Flag, HEUR_EXTRA),
    PARAM(Flag, REPA_FTP),
    PARAM(Flag, MULTI_PROF),
    PARAM(Flag, PRJ_DOCBIS),
    PARAM(IntStrict, ABS_AM_FIN),
    PARAM(IntStrict, ABS_PM_DEB),
    PARAM(Flag, NEW_SCAN),
    PARAM(Flag, LMV_GARD),
    PARAM(Flag, SIGNATURE2),
    PARAM(Flag, SIGNATU_ON),
    PARAM(Text, SITE_WEB),
    PARAM(Text, FACEBOOK),
    PARAM(Flag, MULTISIEL2),
    PARAM(Text, SERVEUR15),
    PARAM(Flag, MULTI_SCAN),
    PARAM(SmsSynch2, SMS_SYNCH2),
    PARAM(Flag, FRAI_QUANT),
    PARAM(Flag, PRJ_SPES),
    PARAM(IntLenient, MODUL_MAX),
    PARAM(Text, V_REPAS),
    PARAM(Text, V_FRAIS),
    PARAM(Flag, PASS_CMPLX),
    PARAM(Flag, SCAN_2026),
    PARAM(Flag, SCAN_0000),
    PARAM(IntStrict, NBR_RESER2),
    PARAM(Flag, PRJ_ABS_FO),
    PARAM(Flag, PRJ_CAR_FO),
    PARAM(DateTime, SYNCH_AMEN),
    PARAM(Flag, LMV_IMPLAN),
    PARAM(Flag, LMV_AMENAG),
    PARAM(Flag, CH_PER_RES),
    PARAM(FlagTwo, PRJ_ATTRIB),
    PARAM(Flag, PRJ_TRONC),
    PARAM(Flag, TC_NO_NOTE),
    PARAM(Flag, REPOR_REPA),
    PARAM(Flag, FLG_LIMITA),
    PARAM(Flag, TRONC_ABCD),
};

#undef PARAM

// Gives the index, within the FieldRef variant, of the member type a rule writes: ByteStrict gives
// 2 because quint8 is the variant's third alternative. Reordering FieldRef therefore means
// renumbering here and in ParamLoadedKind, which switches on the same numbers.
constexpr std::size_t FieldKind(Rule rule)
{
    switch (rule) {
    case Rule::Text:
    case Rule::StreetNumber:
        return 0;
    case Rule::IntLenient:
    case Rule::IntStrict:
    case Rule::IntEmptyZero:
    case Rule::IntStrictZero:
        return 1;
    case Rule::ByteStrict:
        return 2;
    case Rule::Flag:
    case Rule::FlagNumberOne:
    case Rule::FlagActif:
    case Rule::FlagNotOne:
    case Rule::FlagZero:
    case Rule::FlagTwo:
        return 3;
    case Rule::Float:
        return 4;
    case Rule::Money:
        return 5;
    case Rule::Time:
    case Rule::DateTime:
    case Rule::DateTimeBoth:
    case Rule::SmsSynch:
    case Rule::SmsSynch2:
        return 6;
    }
    // No alternative has this index, so a rule added to the enum without a case above fails the
    // static_assert as soon as a binding uses it.
    return 99;
}

// Checks at compile time what the loader relies on at run time: the code exists in ParamCodes, the
// field's type suits the rule, and no code appears twice. Without the type check, the std::get in
// ParamReader could throw while loading; with a duplicate, FindBinding would only ever return the
// first entry.
constexpr bool BindingsAreSound()
{
    for (std::size_t i = 0; i < std::size(kBindings); ++i) {
        if (ParamCodeIndex(kBindings[i].code) < 0 ||
            kBindings[i].field.index() != FieldKind(kBindings[i].rule))
            return false;
        // Comparing with the earlier entries alone is enough, since each pair is met once, when i
        // reaches the later of the two.
        for (std::size_t j = 0; j < i; ++j)
            if (kBindings[j].code == kBindings[i].code)
                return false;
    }
    return true;
}
// Together with the count below, this pins down the set of codes left out: the bindings are known
// and distinct, so exactly nineteen codes have none. Adding a code to ParamCodes breaks the build
// until it is bound here or the count is changed.
static_assert(BindingsAreSound());
// Nineteen codes of the table are read by their own features only (the
// statistics uploads' logins and sender, the SMS relay's key among them).
static_assert(std::size(kBindings) == ParamCodeCount - 19);

// Linear search returning a pointer into the static table, valid for the whole run, or nullptr for
// a code that is not loaded. Callers must handle the null.
const Binding *FindBinding(QLatin1String code)
{
    // The length is passed explicitly because a QLatin1String need not end in a zero byte.
    const std::string_view wanted(code.data(), std::size_t(code.size()));
    for (const Binding &b : kBindings)
        if (b.code == wanted)
            return &b;
    return nullptr;
}

// The three texts go through a single arg call, which substitutes them in one pass; a stored value
// containing "%3" is thus printed as it is and not expanded.
void WarnUnreadable(const QString &code, const QString &value, const QString &used)
{
    qWarning().noquote()
        << QStringLiteral("PARAM %1: valeur illisible \"%2\", remplacée par %3").arg(code, value, used);
}

// The code's default text as an integer, or 0 when that text is not one, so callers always get a
// usable number.
int DefaultInteger(const QString &code)
{
    int value = 0;
    return TryStrToInt(ParamDefaultValue(code), value) ? value : 0;
}

// The secrets this workstation could not decipher while loading: their
// fields stay empty, and the user is told once which ones and why.
class UnreadableSecrets
{
public:
    // Logs each failure at once but keeps a reason only the first time it occurs: three codes
    // failing for the same cause give three names and one reason line in the box.
    void Add(const QString &what, const QString &reason)
    {
        qWarning().noquote() << QStringLiteral("%1: secret illisible sur ce poste, laissé vide : %2")
                                    .arg(what, reason);
        m_what << what;
        if (!m_reasons.contains(reason))
            m_reasons << reason;
    }

    // One box per distinct report and run: reloading the parameters after
    // each change of a setting does not repeat it.
    void Report() const
    {
        // Returning here leaves lastShown untouched, so a load without failures does not make the
        // same report appear again later.
        if (m_what.isEmpty())
            return;
        const QString text = QStringLiteral("Ces paramètres ne peuvent pas être déchiffrés sur ce poste et y "
                                            "restent vides : %1.\n\n%2")
                                 .arg(m_what.join(QStringLiteral(", ")), m_reasons.join(QStringLiteral("\n")));
        // Static, hence shared by the reports of successive loads, although each load builds its
        // own UnreadableSecrets.
        static QString lastShown;
        if (text == lastShown)
            return;
        lastShown = text;
        ShowWarning(text);
    }

private:
    // Names in the order they were met; the order matters to Report, which compares whole texts.
    QStringList m_what;
    QStringList m_reasons;
};

// One row's value turned into its field by the code's rule.
class ParamReader
{
public:
    // Keeps references to all its arguments, so they must outlive the reader. LoadParameters
    // builds it as a temporary and calls Apply in the same statement, while its local strings are
    // still alive.
    ParamReader(P &params, const QString &code, const QString &value, const QString &actif,
                UnreadableSecrets &unreadable)
        : m_p(params), m_code(code), m_value(value), m_actif(actif), m_unreadable(unreadable)
    {
    }

    // Converts the row's text by the binding's rule and stores it. The type named in each Set call
    // must match the group FieldKind puts the rule in; a rule moved to another type has to be
    // changed in both places.
    void Apply(const Binding &b)
    {
        switch (b.rule) {
        case Rule::Flag:
            Set<bool>(b, m_value == u"1");
            break;
        case Rule::Text:
            Set<QString>(b, Text());
            break;
        case Rule::IntLenient: {
            int v = 0;
            // The default is used without a log line here, unlike IntStrict, which goes through
            // Integer to get its warning.
            Set<int>(b, TryStrToInt(m_value, v) ? v : DefaultInteger(m_code));
            break;
        }
        case Rule::IntStrict:
            Set<int>(b, Integer(m_value, DefaultInteger(m_code)));
            break;
        case Rule::ByteStrict: {
            const int fallback = DefaultInteger(m_code);
            int v = Integer(m_value, fallback);
            // Text that is no integer has already been replaced and logged by Integer; this
            // catches numbers that parse but do not fit. A stored "300" would otherwise be cut to
            // 44 by the cast (300 - 256); instead the default is taken.
            if (v < 0 || v > 255) {
                WarnUnreadable(m_code, m_value, QString::number(fallback));
                v = fallback;
            }
            Set<quint8>(b, quint8(v));
            break;
        }
        case Rule::IntEmptyZero:
            // The empty test comes first so that an unset value gives 0 without a warning.
            Set<int>(b, m_value.isEmpty() ? 0 : Integer(m_value, 0));
            break;
        case Rule::IntStrictZero:
            Set<int>(b, Integer(m_value, 0));
            break;
        case Rule::FlagNumberOne:
            Set<bool>(b, Integer(m_value, 0) == 1);
            break;
        case Rule::FlagActif:
            // Integer receives the ACTIF text rather than VALEUR, so a warning quotes the column
            // that was really read.
            Set<bool>(b, Integer(m_actif, 0) == 1);
            break;
        case Rule::FlagNotOne:
            // An empty value gives true here, whereas a missing row never reaches this point and
            // leaves the field alone.
            Set<bool>(b, m_value != u"1");
            break;
        case Rule::FlagZero:
            Set<bool>(b, m_value == u"0");
            break;
        case Rule::FlagTwo:
            Set<bool>(b, m_value == u"2");
            break;
        case Rule::Float: {
            bool ok = false;
            double v = ParseParamFloat(m_value, &ok);
            // The default is parsed before the warning is written, so the log shows the number
            // really used. Money and Time below follow the same order.
            if (!ok) {
                v = ParseParamFloat(ParamDefaultValue(m_code), nullptr);
                WarnUnreadable(m_code, m_value, QString::number(v));
            }
            Set<double>(b, v);
            break;
        }
        case Rule::Money: {
            bool ok = false;
            Currency v = ParseParamCurrency(m_value, &ok);
            if (!ok) {
                v = ParseParamCurrency(ParamDefaultValue(m_code), nullptr);
                WarnUnreadable(m_code, m_value, v.ToSqlText());
            }
            Set<Currency>(b, v);
            break;
        }
        case Rule::Time: {
            bool ok = false;
            TDateTime v = ParseParamTime(m_value, &ok);
            if (!ok) {
                v = ParseParamTime(ParamDefaultValue(m_code), nullptr);
                WarnUnreadable(m_code, m_value, FormatParamTime(v));
            }
            Set<TDateTime>(b, v);
            break;
        }
        case Rule::DateTime:
        case Rule::DateTimeBoth:
            Set<TDateTime>(b, DateTime(b.rule == Rule::DateTimeBoth));
            break;
        case Rule::SmsSynch:
        case Rule::SmsSynch2:
            Set<TDateTime>(b, SmsSynch(b.rule == Rule::SmsSynch ? 28 : 20));
            break;
        case Rule::StreetNumber:
            // Without a number the address stays as it is, rather than end in ", ".
            if (!IsBlank(m_value))
                m_p.*std::get<QString P::*>(b.field) += QStringLiteral(", ") + m_value;
            break;
        }
    }

private:
    // Selects the alternative by type, which works because the seven member types in FieldRef are
    // all different. The callers spell T out so that it is the field's type and not one deduced
    // from the argument.
    template <typename T> void Set(const Binding &b, T value) { m_p.*std::get<T P::*>(b.field) = value; }

    // Only codes listed as secret are deciphered. A failure is recorded and yields an empty text,
    // so one unreadable password does not prevent the remaining parameters from loading.
    QString Text() const
    {
        if (!Secrets::IsSecretParamCode(m_code))
            return m_value;
        try {
            return Secrets::Decrypt(m_value);
        } catch (const Secrets::ESecretError &e) {
            m_unreadable.Add(m_code, e.Message());
            return QString();
        }
    }

    // Strict reading: any text that is no integer is logged and replaced by the fallback. The text
    // is a parameter because FlagActif reads another column than the rest.
    int Integer(const QString &text, int fallback) const
    {
        int v = 0;
        if (TryStrToInt(text, v))
            return v;
        WarnUnreadable(m_code, text, QString::number(fallback));
        return fallback;
    }

    // Blank gives 0 silently and unreadable text gives 0 with a warning. When the time is
    // required, a date that parses but lacks one also gives 0, without a warning.
    TDateTime DateTime(bool timeRequired) const
    {
        if (IsBlank(m_value))
            return TDateTime();
        bool ok = false, hasTime = false;
        const TDateTime v = ParseParamDateTime(m_value, &ok, &hasTime);
        if (!ok) {
            WarnUnreadable(m_code, m_value, QStringLiteral("0"));
            return TDateTime();
        }
        return timeRequired && !hasTime ? TDateTime() : v;
    }

    // Tries the compact timestamp, then the general date format, then falls back to the given day
    // of August at 06:00. With ANNEE at 2025 and day 28 the fallback is 28 August 2025, 06:00. It
    // uses the ANNEE held at that moment, so ANNEE has to come before the SMS codes in ParamCodes
    // to count in the same load.
    TDateTime SmsSynch(int augustDay) const
    {
        bool ok = false;
        TDateTime v = ParseParamCompactTimestamp(m_value, &ok);
        if (!ok && !IsBlank(m_value))
            v = ParseParamDateTime(m_value, &ok);
        if (ok)
            return v;
        TDateTime fallback;
        // No school year yet: no date rather than an impossible one.
        TryEncodeDateTime(m_p.ANNEE, 8, augustDay, 6, 0, 0, 0, fallback);
        // A blank value takes the fallback silently; only text that neither format could read is
        // logged.
        if (!IsBlank(m_value))
            WarnUnreadable(m_code, m_value, FormatParamDateTime(fallback));
        return fallback;
    }

    P &m_p;
    const QString &m_code;
    const QString &m_value;
    const QString &m_actif;
    UnreadableSecrets &m_unreadable;
};

// Reads a key of the "Deploiement" group from the application's default QSettings; an absent key
// gives an empty text, which the callers treat as not configured.
QString DeploymentSetting(const char *name)
{
    return QSettings().value(QStringLiteral("Deploiement/") + QLatin1String(name)).toString();
}

// An unset setting matches nothing. Without the empty test, a school whose own field is empty
// would equal an absent setting and switch the special case on.
bool EqualsConfigured(const QString &value, const char *setting)
{
    const QString configured = DeploymentSetting(setting);
    return !configured.isEmpty() && value == configured;
}

// A picture that cannot be read costs a log line and not the load: the exception stops here. When
// the call reports failure, whatever it put in the picture is discarded.
QImage LoadPicture(TDataModule1 &dm, int id)
{
    QImage picture;
    try {
        if (!dm.LoadSchoolImage(id, picture))
            picture = QImage();
    } catch (const std::exception &e) {
        qWarning().noquote()
            << QStringLiteral("Image %1 de l'école illisible: %2").arg(id).arg(QString::fromUtf8(e.what()));
    }
    return picture;
}
} // namespace

// Can be called again at any time to reload. A code without a row keeps the value its field
// already has, apart from the two handled below. The order of the steps matters: table rows first,
// then the fields derived from them, and the report only after both sources of secrets have been
// read.
void TDataModule1::LoadParameters()
{
    P &g = GlobalParams;
    const QLatin1String field = QLatin1String("CODE_PARAM");
    // Closes the table when a read throws. On the normal path it is closed earlier, further down,
    // and this merely closes it once more.
    struct CloseAtEnd
    {
        TQuery &q;
        ~CloseAtEnd() { q.Close(); }
    } closeParams{TblParam};
    // Closed first so that an open TblParam cannot hand back rows read earlier.
    TblParam.Close();
    TblParam.Open();
    TblParam.First();

    // Each code's first row, found in one pass: a Locate per code scans the
    // table once per code, and the kiosks reload the parameters at every card.
    QHash<QString, int> rowOfCode;
    {
        // The field object is fetched once; its AsString follows the cursor, so it gives the code
        // of the current row at each turn.
        TField &codeField = TblParam.FieldByName(field);
        for (; !TblParam.Eof(); TblParam.Next())
            if (const QString code = codeField.AsString(); !rowOfCode.contains(code))
                rowOfCode.insert(code, TblParam.RecNo());
    }
    // Moves the cursor to the code's row, from which the value is then read; when the code has no
    // row, the cursor stays where it was.
    auto locate = [&](const QString &code) {
        const auto it = rowOfCode.constFind(code);
        if (it == rowOfCode.cend())
            return false;
        TblParam.SetRecNo(*it);
        return true;
    };

    bool addressRead = false;
    UnreadableSecrets unreadable;
    // The order is that of ParamCodes, not of kBindings. It matters for the rules that use a field
    // loaded earlier: StreetNumber needs the address and the SMS dates need ANNEE.
    for (QLatin1String code : ParamCodes) {
        const Binding *b = FindBinding(code);
        if (!b)
            continue;
        const QString name = code;
        bool found = locate(name);
        // The row may carry the field's full name instead of the shorter code; the shorter one
        // wins when both exist.
        if (!found && name == u"PRJ_GARDER")
            found = locate(QStringLiteral("PRJ_GARDERI"));
        if (!found) {
            // These two take their default when the row is missing, rather than keep what the
            // field holds. Both are bound with IntStrict, so reading the binding as an int member
            // is valid.
            if (name == u"ABS_AM_FIN" || name == u"ABS_PM_DEB")
                g.*std::get<int P::*>(b->field) = DefaultInteger(name);
            continue;
        }
        // Without an address read in this load, the field may still hold the previous one with its
        // number, and appending would double it.
        if (b->rule == Rule::StreetNumber && !addressRead)
            continue;
        const QString value = TblParam.FieldByName(QStringLiteral("VALEUR")).AsString();
        const QString actif =
            b->rule == Rule::FlagActif ? TblParam.FieldByName(QStringLiteral("ACTIF")).AsString() : QString();
        ParamReader(g, name, value, actif, unreadable).Apply(*b);
        if (name == u"ADRS_ECOLE")
            addressRead = true;
    }

    g.ConseilClasseActif = true;
    g.CentreAideActif = true;

    // The identifier is the web address without the platform's domain: with the domain set to
    // "host", "abc.host" becomes "abc". The match respects case, and with no domain configured the
    // whole text is kept.
    g.IdentifiantLumeval = g.WEB_URL;
    const QString domain = DeploymentSetting("DomainePlateforme");
    if (!domain.isEmpty())
        g.IdentifiantLumeval.remove(QLatin1Char('.') + domain, Qt::CaseSensitive);

    // Copies taken after the loop, so they follow each reload of the REPA_ fields.
    g.CompteGarderie = g.REPA_COMPT;
    g.BicGarderie = g.REPA_BIC;
    g.EcoleGarderie = g.REPA_ECOLE;
    g.AdresseGarderie = g.REPA_ADRES;
    g.LocaliteGarderie = g.REPA_LOCAL;
    g.CpGarderie = g.REPA_CP;

    g.FaseParticulier =
        EqualsConfigured(g.FASE, "FaseParticulier1") || EqualsConfigured(g.FASE, "FaseParticulier2");
    g.NomOfficielParticulier1 = EqualsConfigured(g.NOM_OFFIC, "NomOfficielParticulier1");
    g.NomOfficielParticulier2 = EqualsConfigured(g.NOM_OFFIC, "NomOfficielParticulier2");
    // Uses NomOfficielParticulier1, so it must stay after the line that sets it.
    g.ModeSpecialise = g.NomOfficielParticulier1 || g.SRCINFELEV == QStringLiteral("Siel (spécialisé)") ||
                       g.SRCINFELEV == u"QUIO";

    // Closed here so that the table does not stay open during the steps below, which may show a
    // message box.
    TblParam.Close();

    // Reset before reading, so that a failure cannot leave the key or the state of an earlier load
    // in place.
    g.CleSmsNouveauModule.clear();
    g.NouveauModuleSmsActif = false;
    try {
        g.ParamEcole3 = GetSchoolParameter(3);
        g.CleSmsNouveauModule = GetSchoolParameter(1);
        g.NouveauModuleSmsActif = !IsBlank(g.CleSmsNouveauModule);
    } catch (const Secrets::ESecretError &e) {
        // Row 1 holds a key, so the module is on, though this workstation
        // cannot read the key.
        g.NouveauModuleSmsActif = true;
        unreadable.Add(QStringLiteral("PARAM_ECOLE 1 (clé du nouveau module SMS)"), e.Message());
    } catch (const std::exception &e) {
        qWarning().noquote()
            << QStringLiteral("Paramètres longs de l'école illisibles: %1").arg(QString::fromUtf8(e.what()));
    }
    // Called after the long parameters so that a single box covers the table's secrets and the SMS
    // key.
    unreadable.Report();

    LoadRegistrySettings();
    LoadSchoolPictures();
}

// Picture 2 is the logo and picture 3 the signature. The signature is fetched twice, once as an
// image and once through LoadSchoolImageGraphic, and each read handles its own errors, so one may
// succeed without the other.
void TDataModule1::LoadSchoolPictures()
{
    P &g = GlobalParams;
    g.Logo = LoadPicture(*this, 2);
    g.Signature = LoadPicture(*this, 3);
    // Emptied first, so that a failed read leaves nothing from the previous load.
    g.SignatureJpeg.clear();
    try {
        g.SignatureJpeg = LoadSchoolImageGraphic(3);
    } catch (const std::exception &e) {
        qWarning().noquote()
            << QStringLiteral("Signature de l'école illisible: %1").arg(QString::fromUtf8(e.what()));
    }
}

// The window's view of the loader's rules: the same table decides how a
// setting is read and how the window edits and writes it.
namespace {
// The byte array must live until the search ends, because QLatin1String only points into it. The
// result points into the static table and stays valid afterwards.
const Binding *ParamBindingOf(const QString &code)
{
    const QByteArray latin = code.toLatin1();
    return FindBinding(QLatin1String(latin));
}
} // namespace

// Derives the kind from the rule's field type, so the window cannot offer an editor that disagrees
// with the loader. Aucun means the code is unknown or not loaded.
TParamKind ParamLoadedKind(const QString &code)
{
    const Binding *b = ParamBindingOf(code);
    if (!b)
        return TParamKind::Aucun;
    switch (FieldKind(b->rule)) {
    case 0:
        return TParamKind::Text;
    case 1:
        return TParamKind::Integer;
    case 2:
        return TParamKind::Byte;
    case 3:
        return TParamKind::Flag;
    case 4:
        return TParamKind::Float;
    case 5:
        return TParamKind::Money;
    case 6:
        // Time and dates share one field type, so only the rule tells them apart.
        return b->rule == Rule::Time ? TParamKind::Time : TParamKind::DateTime;
    }
    return TParamKind::Aucun;
}

// Gives the state the loader would store for these texts, but without logging, so the two switches
// must change together. An empty NO_LOG_ELE, for instance, counts as checked. Unknown codes and
// rules that are not flags are compared with "1".
bool ParamFlagChecked(const QString &code, const QString &valeur, const QString &actif)
{
    const Binding *b = ParamBindingOf(code);
    int n = 0;
    switch (b ? b->rule : Rule::Flag) {
    case Rule::FlagNumberOne:
        return TryStrToInt(valeur, n) && n == 1;
    case Rule::FlagActif:
        return TryStrToInt(actif, n) && n == 1;
    case Rule::FlagNotOne:
        return valeur != u"1";
    case Rule::FlagZero:
        return valeur == u"0";
    case Rule::FlagTwo:
        return valeur == u"2";
    default:
        return valeur == u"1";
    }
}

// The inverse of ParamFlagChecked: the text returned reads back as the same state. OLD_REGIST
// checked gives "0", which FlagZero reads as true; NO_LOG_ELE unchecked gives "1", which
// FlagNotOne reads as false.
QString ParamFlagText(const QString &code, bool checked)
{
    const Binding *b = ParamBindingOf(code);
    switch (b ? b->rule : Rule::Flag) {
    case Rule::FlagNotOne:
    case Rule::FlagZero:
        return checked ? QStringLiteral("0") : QStringLiteral("1");
    case Rule::FlagTwo:
        return checked ? QStringLiteral("2") : QStringLiteral("0");
    default:
        return checked ? QStringLiteral("1") : QStringLiteral("0");
    }
}

// True when the flag's text belongs in the ACTIF column instead of VALEUR, the one place where the
// loader looks for it under FlagActif. An unknown code gives false.
bool ParamFlagInActif(const QString &code)
{
    const Binding *b = ParamBindingOf(code);
    return b && b->rule == Rule::FlagActif;
}
