/*
 * Fills an empty ATTESTATIONS table from a fixed array, for use without the official catalogue. A
 * count decides whether anything is written; each entry then becomes one parameterised INSERT,
 * with labels built from its id, class code and result. TAttestations reads the same table, so the
 * conventions for 0 and NULL used here must agree with its lookups.
 */
#include "internships/CatalogueAttestationsFictif.h"

#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <iterator>

namespace {
// The array below fills these fields by position, so their order cannot change without rewriting
// each entry.
struct TAttestationFictive
{
    const char *code;
    int resultat;
    const char *annexe;
    int optionsType;
    // 0 stands for any session, which is how TAttestations::Existe reads it.
    int session;
    // Both bounds are inclusive: 12 and 13 fit pupils aged 12 or 13. Two zeros mean no age range
    // in ListeAnnexesClasseAge.
    int ageMin;
    int ageMax;
    int typeCertificat;
    int anneeObsolete; // 0: in force
};

// clang-format off
const TAttestationFictive kAttestationsFictives[] = {
    {"1 D2 3 TQ", 1, "10", 0, 0, 0, 0, 0, 0},
    {"1 D2 3 TQ", 2, "11", 1, 1, 0, 0, 0, 0},
    {"1 D2 3 TQ", 4, "12", 0, 0, 0, 0, 0, 0},
    {"1 D2 3 TQ", 24, "", 0, 2, 0, 0, 0, 0},
    {"1 D2 3 TQ", 26, "13", 0, 0, 0, 0, 0, 2020},
    {"1 D1 1D", 8, "3", 0, 0, 12, 13, 7, 0},
    {"1 D1 1D", 9, "4", 0, 0, 14, 15, 7, 0},
    {"1 D1 1D", 16, "4bis", 0, 0, 14, 16, 7, 0},
    {"1 D1 1D", 22, "5", 0, 0, 12, 15, 0, 0},
    {"G11OC", 5, "2", 0, 0, 0, 0, 0, 0},
    {"G11OC", 6, "2bis", 0, 0, 0, 0, 0, 0},
    {"G11OB", 7, "6", 0, 0, 0, 0, 0, 0},
    {"G12", 11, "7", 0, 0, 0, 0, 0, 0},
    {"G13", 13, "8", 0, 0, 0, 0, 0, 0},
    {"G11AD", 8, "9", 0, 0, 0, 0, 0, 0},
    {"P12", 12, "14", 0, 0, 0, 0, 0, 0},
    {"R DQ 5 P", 1, "20", 0, 0, 0, 0, 0, 0},
    {"R DQ 5 P", 4, "21", 0, 0, 0, 0, 0, 0},
    {"1 D3 DFP 7", 1, "22", 0, 0, 0, 0, 0, 0},
    {"1 D3 DFP 7", 27, "23", 0, 0, 0, 0, 0, 0},
    {"1 DQ 4 P", 1, "30", 0, 0, 0, 0, 0, 0},
    {"1 DQ 4 P", 2, "31", 1, 0, 0, 0, 0, 0},
    {"1 DQ 4 P", 4, "32", 0, 0, 0, 0, 0, 0},
    {"1 DQ 4 P", 10, "33", 0, 0, 0, 0, 0, 0},
    {"1 DQ 4 P", 13, "34", 0, 0, 0, 0, 0, 0},
    {"1 DQ 4 P", 15, "35", 0, 0, 0, 0, 0, 0},
    {"1 DQ 4 P", 16, "36", 0, 2, 0, 0, 0, 0},
    {"1 DQ 4 P", 24, "37", 0, 0, 0, 0, 0, 0},
    {"1 DQ 4 P", 25, "38", 0, 0, 0, 0, 0, 0},
    {"1 D2 3 G", 1, "40", 0, 0, 0, 0, 0, 0},
    {"1 D2 3 G", 2, "41", 1, 0, 0, 0, 0, 0},
    {"1 D2 3 G", 4, "42", 0, 0, 0, 0, 0, 0},
    {"1 D2 4 G", 1, "43", 0, 0, 0, 0, 0, 0},
    {"1 D2 4 G", 2, "44", 1, 0, 0, 0, 0, 0},
    {"1 D2 4 G", 4, "45", 0, 0, 0, 0, 0, 0},
    {"1 D3 5 G", 1, "46", 0, 0, 0, 0, 0, 0},
    {"1 D3 5 G", 4, "47", 0, 0, 0, 0, 0, 0},
    {"1 D3 6 G", 1, "48", 0, 0, 0, 0, 0, 0},
    {"1 D3 6 G", 4, "49", 0, 0, 0, 0, 0, 0},
};
// clang-format on
} // namespace

// Ids come from the array position and no counter is consulted, which works because the table was
// just found empty. Adding an entry in the middle shifts the ids of those after it, while adding
// at the end keeps them.
int RemplitCatalogueAttestationsFictif(TDatabase &db)
{
    {
        // The inner block destroys the counting query before the inserts begin. A single existing
        // row is enough to stop.
        TQuery existe(&db);
        existe.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ATTESTATIONS"));
        existe.Open();
        if (existe.Fields(0).AsInteger() > 0)
            return 0;
    }
    // Incremented before use, so ids start at 1 and the final value is also the number of rows
    // added.
    int id = 0;
    for (const TAttestationFictive &a : kAttestationsFictives) {
        ++id;
        // A new query for each entry keeps parameter values from carrying over from the previous
        // row.
        TQuery q(&db);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO ATTESTATIONS (ATTESTATION_ID, CODECLASSE, TYPE_RESULTAT, LIBELLE_COURT, "
            "LIBELLE_OFFICIEL, "
            "NUMERO_ANNEXE, REMARQUES, OBSOLETE, OPTIONS_TYPE, SESSION, AGE_MIN, AGE_MAX, TYPE_CERTIFICAT, "
            "ANNEE_OBSOLETE) VALUES (:iId, :sCode, :iRes, :sCourt, :sOfficiel, :sAnnexe, :sRemarques, "
            ":sObsolete, "
            ":iOptions, :iSession, :iAgeMin, :iAgeMax, :iType, :iObsolete)"));
        const QString code = QString::fromLatin1(a.code);
        const QString annexe = QString::fromLatin1(a.annexe);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        q.ParamByName(QStringLiteral("iRes")).SetAsInteger(a.resultat);
        q.ParamByName(QStringLiteral("sCourt")).SetAsString(QStringLiteral("Attestation fictive %1").arg(id));
        q.ParamByName(QStringLiteral("sOfficiel"))
            .SetAsString(QStringLiteral("Attestation fictive de démonstration (%1, décision %2)")
                             .arg(code)
                             .arg(a.resultat));
        q.ParamByName(QStringLiteral("sAnnexe")).SetAsString(annexe);
        q.ParamByName(QStringLiteral("sRemarques"))
            .SetAsString(a.optionsType == 1
                             ? QStringLiteral("Catalogue fictif : formes et sections à préciser.")
                             : QString());
        // The flag is derived from the year, so the two columns cannot disagree: 2020 gives "1"
        // and 0 gives "0". It is bound as text because TAttestations::LoadItems compares it with
        // "1".
        q.ParamByName(QStringLiteral("sObsolete"))
            .SetAsString(a.anneeObsolete ? QStringLiteral("1") : QStringLiteral("0"));
        q.ParamByName(QStringLiteral("iOptions")).SetAsInteger(a.optionsType);
        q.ParamByName(QStringLiteral("iSession")).SetAsInteger(a.session);
        q.ParamByName(QStringLiteral("iAgeMin")).SetAsInteger(a.ageMin);
        q.ParamByName(QStringLiteral("iAgeMax")).SetAsInteger(a.ageMax);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(a.typeCertificat);
        // An attestation in force needs NULL, not 0: the loading query keeps rows whose
        // ANNEE_OBSOLETE is NULL or not below the school year, so a stored 0 would hide the row
        // from any real year.
        if (a.anneeObsolete)
            q.ParamByName(QStringLiteral("iObsolete")).SetAsInteger(a.anneeObsolete);
        else
            q.ParamByName(QStringLiteral("iObsolete")).Clear();
        q.ExecSQL();
    }
    return id;
}
