/*
 * Builds a database holding a demo school, four childcare tariffs and the account settings that
 * the documents print, then offers helpers to fill it and to read results back. After the
 * constructor has prepared all this, a test inserts presences and payments itself or through
 * `Comptes`, loads the school with `Annee` and hands pupils from `Eleves` to a document builder.
 * `Noeud`, `Lignes` and `M2` turn the returned tree into values that compare easily. The helpers
 * reach the database through the global `DataModule1`, and presences and payments share one
 * identifier counter.
 */
#pragma once

// The small demo school with childcare tariffs, presences and account
// movements: what the childcare account's documents read.

#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/NumberRoutines.h"
#include "demo/SchoolFixture.h"
#include "documents/DocumentsSchema.h"
#include "fees/DocumentsCompte.h"
#include "fees/FeesSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

inline TDateTime DgJour(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

inline Currency DgCents(int c)
{
    // The raw value counts ten-thousandths of a unit, so a cent is 100 of them: 150 becomes 15000,
    // that is 1,50.
    return Currency::FromRaw(std::int64_t(c) * 100);
}

// Google Test creates a new object of this class for each test, so rows deleted or settings
// changed by one test are set up again for the next.
class DocumentsGarderieDb : public ::testing::Test
{
protected:
    static constexpr int kAnnee = 2024;

    DocumentsGarderieDb()
    {
        // Must be copied before the assignments below: the global outlives this object, and the
        // destructor puts these values back.
        m_params = GlobalParams;
        RegisterDemoSchema();
        RegisterFeesSchema();
        RegisterDocumentsSchema();
        RegisterChildcareSchema();
        // Created after the schemas are registered and before any insert, since
        // `BuildSchoolFixture` and `Tarif` need the tables in place.
        m_env = std::make_unique<TestDataModule>();
        m_school = BuildSchoolFixture({30, 0, kAnnee});
        // Mornings every day, evenings but on Wednesday, Wednesday afternoons.
        Tarif(1, 1, 6, TDateTime::EncodeTime(7, 0, 0), TDateTime::EncodeTime(8, 30, 0), 2, 150);
        // The evening is split into two adjoining slices of family 2, at 2,00 until 18:00 and at
        // 1,00 after it; Wednesday has a single slice, of family 3.
        Tarif(2, 2, 7, TDateTime::EncodeTime(15, 30, 0), TDateTime::EncodeTime(18, 0, 0), 1, 200);
        Tarif(3, 2, 7, TDateTime::EncodeTime(18, 0, 0), TDateTime::EncodeTime(19, 0, 0), 1, 100);
        Tarif(4, 3, 3, TDateTime::EncodeTime(12, 0, 0), TDateTime::EncodeTime(18, 0, 0), 1, 300);
        GlobalParams.REPA_COMPT = QStringLiteral("BE71096123456769");
        GlobalParams.REPA_BIC = QStringLiteral("GKCCBEBB");
        GlobalParams.REPA_ECOLE = QStringLiteral("Garderie de l'école");
        GlobalParams.REPA_ADRES = QStringLiteral("Rue des Écoles 4");
        GlobalParams.REPA_CP = QStringLiteral("5000");
        GlobalParams.REPA_LOCAL = QStringLiteral("Namur");
        // In whole units, unlike the cents of the helpers: the top-up letter prints this 10 as
        // 1000 cents.
        GlobalParams.REPA_LIMIT = 10;
        GlobalParams.REPA_ALERT = 5;
        GlobalParams.PRJ_DOCUSE = false;
        // Keeps the first pupil whose open enrolment, the one without a leaving date, has a class
        // code starting with M, and the first with P. An empty code matches neither, and a field
        // stays 0 when no pupil matches.
        for (int id : m_school.studentIds) {
            const QString code = Valeur(QStringLiteral("SELECT CLASSE_CODE FROM ETUDES WHERE ELEVE_ID = %1 "
                                                       "AND DATE_SORTIE IS NULL")
                                            .arg(id));
            if (code.startsWith(QLatin1Char('M')) && !m_maternel)
                m_maternel = id;
            else if (code.startsWith(QLatin1Char('P')) && !m_primaire)
                m_primaire = id;
        }
    }
    ~DocumentsGarderieDb() override { GlobalParams = m_params; }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }
    // First field of the first row; a query that finds no row gives an empty string instead of an
    // error.
    static QString Valeur(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        return q.IsEmpty() ? QString() : q.Fields(0).AsString();
    }
    // One price fills the three rates, so the amount is the same whichever rate is read. The
    // identifier comes from the caller, not from `m_id`.
    static void Tarif(int id, int type, int jour, TDateTime debut, TDateTime fin, int scan, int centimes)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(
            QStringLiteral("INSERT INTO TARIF_GARDERIE (TARIF_GARDERIE_ID, TYPE_FAMILLE, TYPE_JOUR, "
                           "HEURE_DEBUT_SCAN, HEURE_FIN_SCAN, TYPE_FORFAIT, TYPE_SCAN, TARIF_1, TARIF_2, "
                           "TARIF_3, CODE_IMPLANTATION) VALUES (:i, :t, :j, :d, :f, 1, :s, :p, :p, :p, '')"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("t")).SetAsInteger(type);
        q.ParamByName(QStringLiteral("j")).SetAsInteger(jour);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(debut);
        q.ParamByName(QStringLiteral("f")).SetAsDateTime(fin);
        q.ParamByName(QStringLiteral("s")).SetAsInteger(scan);
        q.ParamByName(QStringLiteral("p")).SetAsCurrency(DgCents(centimes));
        q.ExecSQL();
    }
    // A presence as the account window stores it: the day, its times, its price.
    void Presence(int eleve, TDateTime jour, TDateTime entree, TDateTime sortie, int centimes)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(
            QStringLiteral("INSERT INTO PRESENCES (PRESENCE_ID, ELEVE_ID, TYPE_PRESENCE, DATE_RELEVE, "
                           "HEURE_ENTREE, HEURE_SORTIE, MONTANT) VALUES (:i, :e, 1, :d, :he, :hs, :m)"));
        // Incremented before use, so numbering starts at 1 and a presence never shares its number
        // with a payment.
        q.ParamByName(QStringLiteral("i")).SetAsInteger(++m_id);
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("he")).SetAsDateTime(entree);
        q.ParamByName(QStringLiteral("hs")).SetAsDateTime(sortie);
        q.ParamByName(QStringLiteral("m")).SetAsCurrency(DgCents(centimes));
        q.ExecSQL();
    }
    // These three store fixed times and a price written by hand to match the tariff; nothing here
    // computes it from the tariff rows.
    void Matin(int eleve, TDateTime jour) { Presence(eleve, jour, H(7, 10), H(8, 30), 150); }
    void Soir(int eleve, TDateTime jour) { Presence(eleve, jour, H(15, 30), H(17, 0), 200); }
    void Mercredi(int eleve, TDateTime jour) { Presence(eleve, jour, H(12, 0), H(17, 0), 300); }
    static TDateTime H(int h, int m) { return TDateTime::EncodeTime(h, m, 0); }

    // A movement of the account: a refund when `remboursement`, a transfer for type 5.
    int Paiement(int eleve, int centimes, TDateTime jour, int type = 0, bool remboursement = false,
                 const QString &remarque = QString(), int annee = kAnnee, int parent = 0)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral(
            "INSERT INTO GARDERIE_PAIEMENT (GARDERIE_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, "
            "DATE_PAIEMENT, "
            "REMARQUE, EXTRAIT_ID, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID, "
            "MODULE_TYPE_TRANSFERT) VALUES (:i, :e, :m, :t, :d, :r, 0, :a, :f, :p, 0, :mt)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(++m_id);
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleve);
        // The caller gives the sign: refunds and outgoing transfers are passed as negative
        // amounts, as neither `remboursement` nor `type` changes it.
        q.ParamByName(QStringLiteral("m")).SetAsCurrency(DgCents(centimes));
        q.ParamByName(QStringLiteral("t")).SetAsInteger(type);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(jour);
        q.ParamByName(QStringLiteral("r")).SetAsString(remarque);
        q.ParamByName(QStringLiteral("a")).SetAsInteger(annee);
        q.ParamByName(QStringLiteral("f")).SetAsInteger(remboursement ? 1 : 0);
        q.ParamByName(QStringLiteral("p")).SetAsInteger(parent);
        q.ParamByName(QStringLiteral("mt")).SetAsInteger(type == 5 ? 2 : 0);
        q.ExecSQL();
        // Still the number just inserted; `Comptes` passes it on as the parent of the transfer.
        return m_id;
    }

    // Pupil A: a September morning before the period, four presences in
    // October (the last one on its last day, recorded in the afternoon), one
    // in November; 50 paid, 5 refunded, 10 sent to the meal account.
    // Pupil B: a November presence and last year's payment only.
    // Pupil C: a payment only. Pupil D: two October presences, nothing paid.
    void Comptes()
    {
        // A's account for the year receives 50 - 5 - 10 = 35,00. Its presences cost 1,50 in
        // September, 8,50 in October and 1,50 in November.
        a = m_school.studentIds[0];
        b = m_school.studentIds[1];
        c = m_school.studentIds[2];
        d = m_school.studentIds[3];
        Matin(a, DgJour(2024, 9, 16));
        Matin(a, DgJour(2024, 10, 1));
        Mercredi(a, DgJour(2024, 10, 2));
        Soir(a, DgJour(2024, 10, 3));
        // 0.6 of a day is 14:24, so a period ending at midnight on the 31st would miss this row
        // unless its last day is taken whole.
        Soir(a, DgJour(2024, 10, 31) + 0.6);
        Matin(a, DgJour(2024, 11, 4));
        const int paye = Paiement(a, 5000, DgJour(2024, 9, 10));
        Paiement(a, -500, DgJour(2024, 9, 20), 0, true);
        Paiement(a, -1000, DgJour(2024, 9, 25), 5, false, QStringLiteral("Transfert vers le compte repas"),
                 kAnnee, paye);
        Matin(b, DgJour(2024, 11, 5));
        // Dated March 2024 but booked on school year 2023, so it must not count for `kAnnee`.
        Paiement(b, 3000, DgJour(2024, 3, 1), 0, false, QString(), kAnnee - 1);
        Paiement(c, 2000, DgJour(2024, 10, 15));
        Soir(d, DgJour(2024, 10, 8));
        Matin(d, DgJour(2024, 10, 7));
    }

    // Each call builds a separate school object, owned by the caller, who keeps it alive while
    // using the pupils drawn from it.
    std::unique_ptr<TEcole> Annee() const
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), kAnnee, QString(), false, TDateTime(),
                                        std::nullopt, false);
    }
    static QList<TEleve *> Eleves(TEcole &ecole, const QList<int> &ids)
    {
        QList<TEleve *> liste;
        for (int id : ids)
            liste << ecole.GetEleveById(id);
        return liste;
    }
    // Finds the node by displayed name, the first match winning, so the pupils of one document
    // need different names. The pointer leads into `document.Eleves` and must not outlive it; null
    // means the pupil was left out.
    static const TNoeudDocumentCompte *Noeud(const TDocumentCompte &document, TEleve *eleve)
    {
        for (const TNoeudDocumentCompte &n : document.Eleves)
            if (n.Texte == eleve->GetNomPrenom())
                return &n;
        return nullptr;
    }
    // "libellé=total" of a section's lines.
    static QStringList Lignes(const TNoeudDocumentCompte &eleve, const QString &rubrique)
    {
        // A missing section and an empty one both give an empty list.
        QStringList lignes;
        if (const TNoeudDocumentCompte *r = eleve.Enfant(rubrique))
            for (const TNoeudDocumentCompte &l : r->Enfants)
                lignes << l.Valeur(QStringLiteral("LibelleGarderie")) + u'=' +
                              l.Valeur(QStringLiteral("Total"));
        return lignes;
    }
    static QString M2(int centimes) { return FormatAmount2Dec(DgCents(centimes)); }

    // These stay 0 until `Comptes` has run, so a test that uses them must call it first.
    int a = 0, b = 0, c = 0, d = 0;
    int m_maternel = 0;
    int m_primaire = 0;
    SchoolFixtureResult m_school;

private:
    TQuioGlobalParams m_params;
    std::unique_ptr<TestDataModule> m_env;
    int m_id = 0;
};
