/*
 * Seeds the ATTESTATIONS table with six rows and offers helpers to tie a pupil to one of them. The
 * constructor lets the base class build the year's database first, then replaces the catalogue
 * through AddAttestation. A test then calls SetAttestation for a pupil, using the enum values as
 * identifiers, and can pick classes to work on with ClassesSecondaire.
 */
#pragma once

// The fixture school with an attestation catalogue of its own: two rows of
// annex 5 (one line), annex 12, and rows the list leaves out.

#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/tests/year/YearFixture.h"

// Handed to the YearDb constructor, which is complete before the AnnexesDb body runs its SQL on
// these tables.
inline void RegisterAnnexesSchemas()
{
    RegisterEvaluationSchema();
    RegisterInternshipsSchema();
}

class AnnexesDb : public YearDb
{
protected:
    enum { kAnnexe5 = 9001, kAnnexe5Bis = 9002, kAnnexe12 = 9003 };

    AnnexesDb() : YearDb({24, 0, kYear}, &RegisterAnnexesSchemas)
    {
        GlobalParams.ANNEE = kYear;
        // Clears whatever the catalogue held, so that a test sees exactly the six rows added
        // below.
        Exec(QStringLiteral("DELETE FROM ATTESTATIONS"));
        AddAttestation(kAnnexe5, QStringLiteral("1 D2 3 G"), QStringLiteral("5"), QStringLiteral("AOA 3e"));
        // Same annex number as the row before but another class code, which gives two rows for a
        // single annex 5.
        AddAttestation(kAnnexe5Bis, QStringLiteral("1 D2 4 G"), QStringLiteral("5"),
                       QStringLiteral("AOA 4e"));
        AddAttestation(kAnnexe12, QStringLiteral("R D3 5 P"), QStringLiteral("12"),
                       QStringLiteral("CQ alternance"));
        // Neither a secondary nor an alternance class code, obsolete, out of force.
        AddAttestation(9004, QStringLiteral("2 D2 3 G"), QStringLiteral("7"), QStringLiteral("Autre"));
        // Out by the flag alone: OBSOLETE is "1" while the year stays NULL. The next row is the
        // reverse, with no flag and a year just before kYear.
        AddAttestation(9005, QStringLiteral("1 D2 3 G"), QStringLiteral("8"), QStringLiteral("Obsolète"),
                       QStringLiteral("1"));
        AddAttestation(9006, QStringLiteral("1 D2 3 G"), QStringLiteral("9"), QStringLiteral("Ancienne"),
                       QString(), kYear - 1);
    }

    static void AddAttestation(int id, const QString &codeClasse, const QString &numero,
                               const QString &libelle, const QString &obsolete = QString(),
                               int anneeObsolete = 0)
    {
        TQueryInternal q;
        // Both label columns take the one sLib value, and TYPE_RESULTAT is 1 in each row.
        q.SQL().Add(
            QStringLiteral("INSERT INTO ATTESTATIONS (ATTESTATION_ID, CODECLASSE, TYPE_RESULTAT, "
                           "LIBELLE_COURT, LIBELLE_OFFICIEL, NUMERO_ANNEXE, OBSOLETE, ANNEE_OBSOLETE) "
                           "VALUES (:iId, :sCode, 1, :sLib, :sLib, :sNumero, :sObsolete, :iAnnee)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("sCode")).SetAsString(codeClasse);
        q.ParamByName(QStringLiteral("sLib")).SetAsString(libelle);
        q.ParamByName(QStringLiteral("sNumero")).SetAsString(numero);
        // An omitted flag is stored as NULL, not as an empty string; likewise a year of 0 below
        // becomes NULL.
        if (obsolete.isEmpty())
            q.ParamByName(QStringLiteral("sObsolete")).Clear();
        else
            q.ParamByName(QStringLiteral("sObsolete")).SetAsString(obsolete);
        if (anneeObsolete)
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(anneeObsolete);
        else
            q.ParamByName(QStringLiteral("iAnnee")).Clear();
        q.ExecSQL();
    }

    // Changes only the pupil's kYear row. A pupil without one is left as he was, with no error
    // reported here.
    static void SetAttestation(int eleveId, int attestationId)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("UPDATE ETUDES SET ATTESTATION_ID = :iAtt WHERE ELEVE_ID = :iEleve "
                                   "AND ANNEE_SCOLAIRE = :iAnnee"));
        q.ParamByName(QStringLiteral("iAtt")).SetAsInteger(attestationId);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kYear);
        q.ExecSQL();
    }

    // The first and the last secondary classes of the year.
    static QList<const TClasse *> ClassesSecondaire(const TEcole &ecole)
    {
        // Collects each non-empty class that is not fundamental, in the school's order, so callers
        // take the first and last themselves. With one match both are the same class, and with
        // none the list is empty.
        QList<const TClasse *> classes;
        for (int i = 0; i < ecole.NbClasses(); ++i)
            if (ecole.GetClasse(i)->NbEleves() > 0 && !ecole.GetClasse(i)->IsFondamental())
                classes << ecole.GetClasse(i);
        return classes;
    }
};
