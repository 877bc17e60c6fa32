// Closing the active school year and merging a pupil entered twice.

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/Schema.h"

namespace {

// One statement of a sequence, its parameters set by `lie`.
template <class Lie> int ExecuteCloture(const QString &sql, Lie lie)
{
    TQueryInternal q;
    q.SQL().Add(sql);
    lie(q);
    q.ExecSQL();
    return q.RowsAffected();
}

int ExecuteCloture(const QString &sql)
{
    return ExecuteCloture(sql, [](TQuery &) {});
}

// A table as every module of the main database declares it: its columns in
// the order met, and its key.
struct TableDeclaree
{
    QStringList colonnes;
    QStringList cle;
};

TableDeclaree DeclarationCloture(const QString &table)
{
    TableDeclaree d;
    for (const SchemaModule &m : Schema::Modules()) {
        if (m.database.compare(QLatin1String("dbitm"), Qt::CaseInsensitive) != 0)
            continue;
        if (m.enabled && DataModule1 && DataModule1->DBItm && !m.enabled(*DataModule1->DBItm))
            continue;
        for (const TableDef &t : m.tables) {
            if (t.name.compare(table, Qt::CaseInsensitive) != 0)
                continue;
            for (const ColumnDef &c : t.columns)
                if (!d.colonnes.contains(c.name, Qt::CaseInsensitive))
                    d.colonnes << c.name;
            if (d.cle.isEmpty())
                d.cle = t.primaryKey;
        }
    }
    return d;
}

// The year's rows that go to their archive when it is closed; the closed
// years' readers look for them there.
struct ArchiveCloture
{
    const char *table;
    const char *archive;
    const char *colonneDate;
};
constexpr ArchiveCloture kArchivesCloture[] = {{"ABSENCES", "ARCHIVES_ABSENCES", "DATE_ABS"},
                                               {"FAIT_DISCIPLINE", "ARCHIVES_FAIT_DISCIPLINE", "DATE_FAIT"}};

// Every row dated before `fin` leaves the live table. Where both tables hold
// the same key, the row the years showed stays: the live one for the closed
// year's days (from `debut`), the archive's for older days.
void ArchiveTableCloture(const ArchiveCloture &a, TDateTime debut, TDateTime fin, int annee)
{
    const QString table = QLatin1String(a.table), archive = QLatin1String(a.archive),
                  date = QLatin1String(a.colonneDate);
    const TableDeclaree vive = DeclarationCloture(table);
    const TableDeclaree archivee = DeclarationCloture(archive);
    if (vive.colonnes.isEmpty() || archivee.colonnes.isEmpty())
        return; // the subsystem is not part of this program
    for (const QString &c : vive.colonnes)
        if (!archivee.colonnes.contains(c, Qt::CaseInsensitive))
            throw Exception(QStringLiteral("L'année scolaire %1 - %2 n'a pas été clôturée : la table %3 n'a "
                                           "pas la colonne %4 de la table %5, qui serait perdue. Rien n'a "
                                           "été modifié.")
                                .arg(annee)
                                .arg(annee + 1)
                                .arg(archive, c, table));
    const QStringList &cle = archivee.cle.isEmpty() ? vive.cle : archivee.cle;
    if (cle.isEmpty())
        throw Exception(QStringLiteral("L'année scolaire %1 - %2 n'a pas été clôturée : la table %3 n'a pas "
                                       "de clé. Rien n'a été modifié.")
                            .arg(annee)
                            .arg(annee + 1)
                            .arg(archive));
    auto memeCle = [&](const QString &x, const QString &y) {
        QStringList egalites;
        for (const QString &c : cle)
            egalites << QStringLiteral("%1.%3 = %2.%3").arg(x, y, c);
        return egalites.join(QStringLiteral(" AND "));
    };
    auto lieBornes = [&](TQuery &q) {
        if (TParam *p = q.FindParam(QStringLiteral("dDebut")))
            p->SetAsDateTime(debut);
        q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(fin);
    };
    ExecuteCloture(QStringLiteral("DELETE FROM %1 WHERE EXISTS (SELECT 1 FROM %2 V WHERE %3 AND V.%4 >= "
                                  ":dDebut AND V.%4 < :dFin)")
                       .arg(archive, table, memeCle(QStringLiteral("V"), archive), date),
                   lieBornes);
    const QString colonnes = vive.colonnes.join(QStringLiteral(", "));
    ExecuteCloture(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE %4 < :dFin AND NOT EXISTS "
                                  "(SELECT 1 FROM %1 A WHERE %5)")
                       .arg(archive, colonnes, table, date, memeCle(QStringLiteral("A"), table)),
                   lieBornes);
    ExecuteCloture(QStringLiteral("DELETE FROM %1 WHERE %2 < :dFin").arg(table, date), lieBornes);
}

} // namespace

void TEcole::ClotureAnnee()
{
    // It moves the school's active year for every user.
    ExigeDroit({.Module = ModuleDroit::Etablissement});
    const QString codeAnnee = QStringLiteral("ANNEE");
    const int annee = GlobalParams.ANNEE;
    auto lieAnnee = [&](TQuery &q) { q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee); };
    EcritureEleves::EnTransaction([&] {
        // The row's lock first: a second workstation closing at the same time
        // waits here, then reads the year this one wrote and is refused.
        ExecuteCloture(QStringLiteral("UPDATE PARAM SET VALEUR = VALEUR WHERE CODE_PARAM = :sCode"),
                       [&](TQuery &q) { q.ParamByName(QStringLiteral("sCode")).SetAsString(codeAnnee); });
        TQueryInternal lecture;
        lecture.SetRequestLive(false);
        lecture.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
        lecture.ParamByName(QStringLiteral("sCode")).SetAsString(codeAnnee);
        lecture.Open();
        const QString stockee = lecture.IsEmpty() ? QString() : lecture.Fields(0).AsString().trimmed();
        if (stockee != QString::number(annee))
            throw Exception(
                QStringLiteral("L'année scolaire %1 - %2 n'a pas été clôturée : l'année active "
                               "enregistrée est « %3 », sans doute clôturée depuis un autre poste. "
                               "Relancez le programme avant de recommencer.")
                    .arg(annee)
                    .arg(annee + 1)
                    .arg(stockee));

        ExecuteCloture(QStringLiteral("UPDATE UTILISATEUR SET CPT_JUSTIFICATIF = 0"));
        ExecuteCloture(
            QStringLiteral("UPDATE COMPTEUR_FONCTIONEL SET VALEUR = 0 WHERE NOM = :sNom"), [](TQuery &q) {
                q.ParamByName(QStringLiteral("sNom")).SetAsString(QStringLiteral("CPT_ABSENCE_GLOBAL"));
            });
        // A pupil who already has a row for the year keeps it.
        ExecuteCloture(QStringLiteral("INSERT INTO ABSENCES_INITIALE (ELEVE_ID, ANNEESCOLAIRE, ABSENCE_INIT) "
                                      "SELECT ELEVE_ID, :iAnnee, ABSENCE_INIT FROM INFO_ELEVE "
                                      "WHERE ABSENCE_INIT IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
                                      "ABSENCES_INITIALE A WHERE A.ELEVE_ID = INFO_ELEVE.ELEVE_ID "
                                      "AND A.ANNEESCOLAIRE = :iAnnee)"),
                       lieAnnee);
        ExecuteCloture(
            QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = NULL WHERE ABSENCE_INIT IS NOT NULL"));
        ExecuteCloture(
            QStringLiteral("UPDATE INFO_ELEVE SET BIBLIO_PAYE = NULL WHERE BIBLIO_PAYE IS NOT NULL"));
        ExecuteCloture(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = :dSortie, DATE_MAJ = :dMaj "
                                      "WHERE DATE_SORTIE IS NULL AND ANNEE_SCOLAIRE = :iAnnee"),
                       [&](TQuery &q) {
                           q.ParamByName(QStringLiteral("dSortie"))
                               .SetAsDateTime(TDateTime::EncodeDate(annee + 1, 8, 15));
                           q.ParamByName(QStringLiteral("dMaj")).SetAsDateTime(Clock::Today());
                           lieAnnee(q);
                       });
        // The closed year's absences and facts, with the older ones still
        // live, go to their archives; the next year's days stay (the same
        // 15 August as the exits).
        for (const ArchiveCloture &a : kArchivesCloture)
            ArchiveTableCloture(a, TDateTime::EncodeDate(annee, 8, 15),
                                TDateTime::EncodeDate(annee + 1, 8, 15), annee);
        ExecuteCloture(QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode"),
                       [&](TQuery &q) {
                           q.ParamByName(QStringLiteral("sValeur")).SetAsString(QString::number(annee + 1));
                           q.ParamByName(QStringLiteral("sCode")).SetAsString(codeAnnee);
                       });
        ExecuteCloture(QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = NULL, FLG_PARENT = NULL"));
        return true;
    });
    GlobalParams.ANNEE = annee + 1;
}

void TEcole::FusionneEleves(int doublonId, int resteId)
{
    ExigeDroit();
    if (doublonId == resteId)
        return;
    auto lie = [&](TQuery &q) {
        if (TParam *p = q.FindParam(QStringLiteral("iOldEleveID")))
            p->SetAsInteger(resteId);
        if (TParam *p = q.FindParam(QStringLiteral("iNewEleveID")))
            p->SetAsInteger(doublonId);
    };
    // The duplicate's rows of these tables pass to the remaining record.
    auto deplace = [&](const char *table, const char *colonne) {
        ExecuteCloture(QStringLiteral("UPDATE %1 SET %2 = :iOldEleveID WHERE %2 = :iNewEleveID")
                           .arg(QLatin1String(table), QLatin1String(colonne)),
                       lie);
    };
    // The identity columns the remaining record takes from the duplicate.
    static const char *const identite[] = {
        "NOM",   "PRENOM", "LIEU_NAISSANCE", "CODE_PAYS_NAIS", "NAISSANCE_DATE", "CODE_NATIONALITE",
        "NOTES", "NISS",   "TELEPHONE",      "MATRICULE"};
    QStringList affectations;
    for (const char *c : identite)
        affectations << QStringLiteral("%1 = (SELECT D.%1 FROM ELEVES D WHERE D.ELEVE_ID = :iNewEleveID)")
                            .arg(QLatin1String(c));

    EcritureEleves::EnTransaction([&] {
        // The remaining record's absences of this year on are the duplicate's to give.
        ExecuteCloture(
            QStringLiteral("DELETE FROM ABSENCES WHERE ELEVE_ID = :iOldEleveID AND DATE_ABS > :dVeille"),
            [&](TQuery &q) {
                lie(q);
                q.ParamByName(QStringLiteral("dVeille"))
                    .SetAsDateTime(TDateTime::FromDateTime(GetDateDebutAnnee().ToDateTime().addDays(-1)));
            });
        // An older day and period both files hold stays with the duplicate
        // (one row per pupil, day and period).
        ExecuteCloture(
            QStringLiteral("UPDATE ABSENCES SET ELEVE_ID = :iOldEleveID WHERE ELEVE_ID = :iNewEleveID "
                           "AND NOT EXISTS (SELECT 1 FROM ABSENCES A WHERE A.ELEVE_ID = :iOldEleveID "
                           "AND A.DATE_ABS = ABSENCES.DATE_ABS AND A.HEURE = ABSENCES.HEURE)"),
            lie);
        // Without an address of the duplicate the remaining record keeps its own.
        ExecuteCloture(QStringLiteral("DELETE FROM ADRESSE WHERE ELEVE_ID = :iOldEleveID AND EXISTS "
                                      "(SELECT 1 FROM ADRESSE A WHERE A.ELEVE_ID = :iNewEleveID)"),
                       lie);
        deplace("ADRESSE", "ELEVE_ID");
        deplace("BULLETIN_ELEVE", "ELEVEID");
        deplace("DOCUMENT_ELEVE", "ELEVEID");
        deplace("EI_ELEVE", "ELEVE_ID");
        ExecuteCloture(QStringLiteral("UPDATE ELEVES SET %1 WHERE ELEVE_ID = :iOldEleveID AND EXISTS "
                                      "(SELECT 1 FROM ELEVES D WHERE D.ELEVE_ID = :iNewEleveID)")
                           .arg(affectations.join(QStringLiteral(", "))),
                       lie);
        deplace("EMPRUNT_LIVRE", "ELEVE_ID");
        deplace("ENGAGEMENTS_ELEVE", "ELEVE_ID");
        deplace("ETUDES", "ELEVE_ID");
        deplace("EVALUATION_COMPETENCE_PIA", "ELEVE_ID");
        deplace("FAIT_DISCIPLINE", "ELEVE_ID");
        deplace("GROUPE_CLASSES", "ELEVE_ID");
        // One information row per pupil: the duplicate's, when it has one,
        // replaces the remaining record's, as its address does.
        ExecuteCloture(QStringLiteral("DELETE FROM INFO_ELEVE WHERE ELEVE_ID = :iOldEleveID AND EXISTS "
                                      "(SELECT 1 FROM INFO_ELEVE I WHERE I.ELEVE_ID = :iNewEleveID)"),
                       lie);
        deplace("INFO_ELEVE", "ELEVE_ID");
        // One photo row per pupil: the duplicate's moves only with a photo.
        ExecuteCloture(
            QStringLiteral("DELETE FROM PHOTO_ELEVE WHERE ELEVE_ID = :iOldEleveID AND EXISTS (SELECT 1 "
                           "FROM PHOTO_ELEVE P WHERE P.ELEVE_ID = :iNewEleveID AND P.PHOTO IS NOT NULL)"),
            lie);
        ExecuteCloture(QStringLiteral("UPDATE PHOTO_ELEVE SET ELEVE_ID = :iOldEleveID "
                                      "WHERE ELEVE_ID = :iNewEleveID AND PHOTO IS NOT NULL"),
                       lie);
        ExecuteCloture(QStringLiteral("DELETE FROM PHOTO_ELEVE WHERE ELEVE_ID = :iNewEleveID"), lie);
        deplace("STAGE", "ELEVE_ID");
        // The mark must fit the 30 characters of the name.
        ExecuteCloture(
            QStringLiteral("UPDATE ELEVES SET NOM = SUBSTR(COALESCE(NOM, :sVide), 1, 21) || :sMarque "
                           "WHERE ELEVE_ID = :iNewEleveID"),
            [&](TQuery &q) {
                q.ParamByName(QStringLiteral("iNewEleveID")).SetAsInteger(doublonId);
                q.ParamByName(QStringLiteral("sVide")).SetAsString(QStringLiteral(""));
                q.ParamByName(QStringLiteral("sMarque")).SetAsString(QStringLiteral("[FUSIONE]"));
            });
        return true;
    });
}

void TEcole::CopieIdentiteEleve(TEleve *cible, TEleve *source)
{
    if (!cible || !source || cible == source)
        return;
    cible->NOM = source->NOM;
    cible->PRENOM = source->PRENOM;
    cible->SetInfo(source->GetInfo());
    cible->SetAdresse(source->GetAdresse());
    InvalidateIndexEleves();
    if (EcolePrecedente)
        EcolePrecedente->ListeEleves.reset();
}
