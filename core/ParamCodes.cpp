/*
 * Looks up setting codes and their first values, and fills PARAM from them. SeedParamRows walks
 * the code table, asks the two default functions for each row's VALEUR and ACTIF, inserts the rows
 * that are missing, then sets the school year. The order matters: the year is an UPDATE, so the
 * ANNEE row has to exist by then.
 */
#include "core/ParamCodes.h"

#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"

#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <algorithm>

namespace {
struct ParamSeed
{
    // Views on string literals, which lets the whole seed table be examined at compile time.
    std::string_view code;
    std::string_view value;
};

// Every other code starts empty. Numeric settings read strictly get a
// readable number so that a fresh database loads without fallbacks; the meal
// rows carry the values the meal module expects.
constexpr ParamSeed kSeeds[] = {
    {"VERSIONDB", "1.0.0.0"}, {"NB_J_LETR3", "999"},      {"PERIOD_PIA", "3"},        {"MODUL_MAX", "12"},
    {"MAXABSMAT", "3"},       {"MAXABSMIDI", "2"},        {"JUS_EX_LMV", "18,19"},    {"FRMT_CARTE", "0"},
    {"TOTPERIODE", "0"},      {"PROFVISION", "0"},        {"OPENZONE", "0"},          {"OLDBULPROF", "0"},
    {"LETTRE_PDL", "0"},      {"COMP_MAITR", "0"},        {"COMP_NMAIT", "0"},        {"SMTP_SEND", "0"},
    {"AN_NEWPIA", "0"},       {"PROV_FRAIS", "0"},        {"TYPE_DECOM", "0"},        {"NBR_RESERV", "0"},
    {"MAX_EXTRA", "0"},       {"TABL_REPAS", "0"},        {"SCAN_FTP_T", "0"},        {"LIV_CAT_VT", "0"},
    {"POURC_PRT", "0"},       {"NO_EXA_DEC", "0"},        {"NBR_RESER2", "0"},        {"BORNE_EXTE", "1"},
    {"BORNE_INTE", "1"},      {"BORNE_FACT", "1"},        {"BORNE_PERS", "1"},        {"ABS_AM_FIN", "5"},
    {"ABS_PM_DEB", "6"},      {"CLASSDISPL", "0"},        {"TYPE_BANK", "0"},         {"REPA_TYP_B", "0"},
    {"MODIF_JOUR", "0"},      {"RAP_LIMDAY", "0"},        {"FIX_APOSTR", "0"},        {"DASPA_EXP", "0"},
    {"MODULE_UPD", "0"},      {"REPA_LIMIT", "0"},        {"REPA_ALERT", "0"},        {"REPA_LIMIF", "0"},
    {"PRIX_REPAS", "0"},      {"REPA_HEURE", "00:00:00"}, {"REPA_HEURF", "00:00:00"}, {"SYNCH_REPA", "0"},
    {"RESERV_H24", "0"},      {"FLG_RESERV", "0"},        {"REPA_MERCR", "0"},
};

constexpr bool AllSeedsAreCodes()
{
    return std::ranges::all_of(kSeeds, [](const ParamSeed &s) { return ParamCodeIndex(s.code) >= 0; });
}
// A misspelt code in kSeeds stops the build; otherwise its value would never be looked up and the
// real code would start empty.
static_assert(AllSeedsAreCodes());

constexpr std::string_view kActifCode = "ABS_WORD";
static_assert(ParamCodeIndex(kActifCode) >= 0);
} // namespace

int ParamCodeIndex(const QString &code)
{
    for (int i = 0; i < ParamCodeCount; ++i)
        if (code == ParamCodes[i])
            return i;
    return -1;
}

QString ParamDefaultValue(const QString &code)
{
    // A code without a seed and an unknown code both give a null string; ParamCodeIndex tells them
    // apart.
    for (const ParamSeed &s : kSeeds)
        if (code == QLatin1String(s.code.data(), qsizetype(s.code.size())))
            return QString::fromLatin1(s.value.data(), qsizetype(s.value.size()));
    return QString();
}

QString ParamDefaultActif(const QString &code)
{
    return code == QLatin1String(kActifCode.data(), qsizetype(kActifCode.size())) ? QStringLiteral("0")
                                                                                  : QString();
}

void SeedParamRows(TDatabase &db)
{
    TQuery q(&db);
    // The SELECT yields one row or none depending on the NOT EXISTS, so running this again adds
    // nothing and leaves edited values alone.
    q.SQL().Add(
        QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR, ACTIF) SELECT :sCode, :sValeur, :sActif"));
    q.SQL().Add(QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM PARAM WHERE CODE_PARAM = :sCode)"));
    for (QLatin1String code : ParamCodes) {
        const QString c = code;
        q.ParamByName(QStringLiteral("sCode")).SetAsString(c);
        q.ParamByName(QStringLiteral("sValeur")).SetAsString(ParamDefaultValue(c));
        const QString actif = ParamDefaultActif(c);
        // The query is reused from one code to the next, so the parameter must be cleared: the "0"
        // given to ABS_WORD would otherwise carry over to COMP_MAITR, the next code.
        if (actif.isEmpty())
            q.ParamByName(QStringLiteral("sActif")).Clear();
        else
            q.ParamByName(QStringLiteral("sActif")).SetAsString(actif);
        q.ExecSQL();
    }
    // A new school works in the current school year: in year 0 its first
    // pupils would be stored where no window shows them.
    TQuery annee(&db);
    // ANNEE has no seed, so a new row matches here; a year already chosen does not, and is kept.
    annee.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = :sAnnee WHERE CODE_PARAM = 'ANNEE' "
                                   "AND (VALEUR IS NULL OR TRIM(VALEUR) = '' OR TRIM(VALEUR) = '0')"));
    annee.ParamByName(QStringLiteral("sAnnee")).SetAsString(QString::number(SchoolYearOf(Clock::Now())));
    annee.ExecSQL();
}
