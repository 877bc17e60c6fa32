/*
 * Reads a pupil's ETUDES rows into plain structs and plants triggers that make chosen writes to
 * that table fail. A test can install the failure, run a writer that reaches a row of class
 * "PANNE", and then compare what EtudesDe returns with the rows it expects to have survived.
 * Nothing here removes the triggers again, so they stay for as long as the test's database does.
 */
#pragma once

// What the pupil writers left in the database, read back by the tests, and
// a fault the tests inject into a writer between two of its statements.

#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>
#include <vector>

struct EtudeLue
{
    int annee = 0;
    QString classe, grille, sousClasse, site, temporaire;
    QString classeDaspa, grilleDaspa, sousClasseDaspa, siteDaspa;
    QString langue1, langue2, langue3, ancienneEcole, type, forme, phase;
    TDateTime inscription, insClasse, sortie, integration, maj;
    bool titulaireNull = true;
    // The two flags start at -1, the value EtudesDe also gives for NULL; ecoleId starts at 0 but
    // likewise becomes -1 when the column is NULL.
    int fondamental = -1, historique = -1, ecoleId = 0;
};

// The pupil's study rows in the order they were written.
inline std::vector<EtudeLue> EtudesDe(int eleveId)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT * FROM ETUDES WHERE ELEVE_ID = :iId ORDER BY ETUDE_ID"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(eleveId);
    q.Open();
    std::vector<EtudeLue> rows;
    auto t = [&q](const char *c) { return q.FieldByName(QLatin1String(c)).AsString(); };
    // A NULL date becomes the default TDateTime, so a test compares an open row's exit with
    // TDateTime().
    auto d = [&q](const char *c) {
        TField &f = q.FieldByName(QLatin1String(c));
        return f.IsNull() ? TDateTime() : f.AsDateTime();
    };
    // -1 keeps NULL apart from a flag stored as 0.
    auto i = [&q](const char *c) {
        TField &f = q.FieldByName(QLatin1String(c));
        return f.IsNull() ? -1 : f.AsInteger();
    };
    for (q.First(); !q.Eof(); q.Next()) {
        EtudeLue r;
        r.annee = q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).AsInteger();
        r.classe = t("CLASSE_CODE");
        r.grille = t("GRILLE_CODE");
        r.sousClasse = t("SOUS_CLASSE");
        r.site = t("CODE_IMPLANTATION");
        r.temporaire = t("TEMPORAIRE");
        r.classeDaspa = t("CLASSE_CODE_DASPA");
        r.grilleDaspa = t("GRILLE_CODE_DASPA");
        r.sousClasseDaspa = t("SOUS_CLASSE_DASPA");
        r.siteDaspa = t("CODE_IMPLANTATION_DASPA");
        r.langue1 = t("CODE_LANGUE");
        r.langue2 = t("CODE_LANGUE_2");
        r.langue3 = t("CODE_LANGUE_3");
        r.ancienneEcole = t("ANCIENNE_ECOLE");
        r.type = t("TYPE");
        r.forme = t("FORME");
        r.phase = t("PHASE_SP");
        r.inscription = d("INSCRIPTION_DATE");
        r.insClasse = d("DATE_INS_CLASSE");
        r.sortie = d("DATE_SORTIE");
        r.integration = d("DATE_INTEGRATION");
        r.maj = d("DATE_MAJ");
        r.titulaireNull = q.FieldByName(QStringLiteral("TITULAIRE_ID")).IsNull();
        r.fondamental = i("FLG_FONDAMENTAL");
        r.historique = i("FLG_HISTORIQUE");
        r.ecoleId = i("ECOLE_ID");
        rows.push_back(r);
    }
    return rows;
}

// Every insert or update of an ETUDES row into the class "PANNE" fails, as a
// lost connection or a full disk would fail a writer's later statement.
inline void InstallePanneEtudes()
{
    TDatabase *db = DataModule1->DBItm;
    // PostgreSQL needs the function first, and one trigger then serves both insert and update.
    // SQLite takes one event per trigger, hence the pair below.
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        db->Execute(QStringLiteral(
            "CREATE FUNCTION panne_etudes() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.CLASSE_CODE = 'PANNE' THEN RAISE EXCEPTION 'panne simulée'; END IF; RETURN NEW; END $$"));
        db->Execute(QStringLiteral("CREATE TRIGGER panne_etudes BEFORE INSERT OR UPDATE ON ETUDES "
                                   "FOR EACH ROW EXECUTE FUNCTION panne_etudes()"));
    } else {
        // ABORT undoes the failing statement but leaves the transaction and its earlier statements
        // in place, so it is up to the writer to roll those back.
        db->Execute(
            QStringLiteral("CREATE TRIGGER panne_etudes_i BEFORE INSERT ON ETUDES "
                           "WHEN NEW.CLASSE_CODE = 'PANNE' BEGIN SELECT RAISE(ABORT, 'panne simulée'); END"));
        db->Execute(
            QStringLiteral("CREATE TRIGGER panne_etudes_u BEFORE UPDATE ON ETUDES "
                           "WHEN NEW.CLASSE_CODE = 'PANNE' BEGIN SELECT RAISE(ABORT, 'panne simulée'); END"));
    }
}
