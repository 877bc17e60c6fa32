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
