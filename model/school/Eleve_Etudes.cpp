// The writers of the pupil's study rows (ETUDES) and its study history:
// members of the student object that need the school year's bounds.

#include "model/school/QUIOCLASSE.h"

#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "model/student/Class_Eleve.h"
#include "model/student/EcritureEleve.h"

using namespace EcritureEleve;

namespace {

// "DATE_x IS NULL" for a zero date, else "DATE_x = :param" (bound by the
// caller with LieDate): "= NULL" would find nothing.
QString EtudesEleveCondDate(const char *colonne, const char *param, TDateTime date)
{
    return date.IsZero() ? QStringLiteral("%1 IS NULL").arg(QLatin1String(colonne))
                         : QStringLiteral("%1 = :%2").arg(QLatin1String(colonne), QLatin1String(param));
}

QString EtudesEleveDrapeau(bool actif)
{
    return actif ? QStringLiteral("1") : QStringLiteral("0");
}

// The open row of the pupil's year: the row the year's writers change.
const QString kEtudesEleveLigneOuverte =
    QStringLiteral("ELEVE_ID = :nEleveId AND ANNEE_SCOLAIRE = :nAnnee AND DATE_SORTIE IS NULL");

} // namespace

void TEleve::SetDateSortie(TDateTime date)
{
    const TDateTime ancienne = DATE_SORTIE;
    const TDateTime maj = DataModule1->GetServerDateTime();
    Ecrit(
        [&] {
            TQueryInternal q;
            q.SQL().Add(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = :dSortie, DATE_MAJ = :dMaj "
                                       "WHERE ELEVE_ID = :nEleveId AND ANNEE_SCOLAIRE = :nAnnee AND ") +
                        EtudesEleveCondDate("DATE_SORTIE", "dAncienne", ancienne));
            LieDate(q, "dSortie", date);
            LieDate(q, "dMaj", maj);
            q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
            q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(AnneeScolaire);
            if (!ancienne.IsZero())
                LieDate(q, "dAncienne", ancienne);
            q.ExecSQL();
            return q.RowsAffected();
        },
        QStringLiteral("Cet élève n'etait déjà plus inscrit dans l'établissement."));
    DATE_SORTIE = date;
    if (m_etude.DATE_SORTIE == ancienne) {
        m_etude.DATE_SORTIE = date;
        m_etude.DATE_MAJ = maj;
    }
    if (Ecole)
        MarqueSortie(Ecole->GetDateFinAnnee());
    else
        FlgSortie = !date.IsZero();
}

void TEleve::SetInfosEtude(bool anneePassee, bool dispense, TDateTime dateInscription, TDateTime dateSortie,
                           TDateTime dateLibre, bool ignorePhase, bool demandeRecouvrement, bool libre)
{
    const QString parDates = QStringLiteral("ELEVE_ID = :nEleveId AND ") +
                             EtudesEleveCondDate("INSCRIPTION_DATE", "dInscription", dateInscription) +
                             QStringLiteral(" AND ") +
                             EtudesEleveCondDate("DATE_SORTIE", "dSortie", dateSortie);
    auto lieDates = [&](TQuery &q) {
        q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
        if (!dateInscription.IsZero())
            LieDate(q, "dInscription", dateInscription);
        if (!dateSortie.IsZero())
            LieDate(q, "dSortie", dateSortie);
    };
    const TDateTime libreLe = libre ? dateLibre : TDateTime();
    const bool recouvrement = libre && demandeRecouvrement;
    Ecrit([&] {
        TQueryInternal c;
        c.SetRequestLive(false);
        c.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE ") + parDates);
        lieDates(c);
        c.Open();
        const int lignes = c.Fields(0).AsInteger();
        // The dates cannot tell those rows apart: which one to change is
        // not for the program to guess.
        if (lignes >= 2)
            throw Exception(QStringLiteral(
                "Impossible de modifier ces informations. Veuillez contacter votre support QUIO"));
        const bool parLigneTrouvee = lignes == 1 || anneePassee;
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("UPDATE ETUDES SET DISPENSE_CG = :sDispense, DATE_LIBRE = :dLibre, "
                           "IGNORE_AN_PHASE = :sIgnore, DEMANDE_RECOUVREMENT = :sRecouvrement WHERE ") +
            (parLigneTrouvee ? parDates : kEtudesEleveLigneOuverte));
        q.ParamByName(QStringLiteral("sDispense")).SetAsString(EtudesEleveDrapeau(dispense));
        LieDate(q, "dLibre", libreLe);
        q.ParamByName(QStringLiteral("sIgnore")).SetAsString(EtudesEleveDrapeau(ignorePhase));
        q.ParamByName(QStringLiteral("sRecouvrement")).SetAsString(EtudesEleveDrapeau(recouvrement));
        if (parLigneTrouvee) {
            lieDates(q);
        } else {
            q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
            q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(AnneeScolaire);
        }
        q.ExecSQL();
        return q.RowsAffected();
    });
    m_etude.DISPENSE_CG = EtudesEleveDrapeau(dispense);
    m_etude.DATE_LIBRE = libreLe;
    m_etude.FlgDateLibre = !libreLe.IsZero();
    m_etude.IGNORE_AN_PHASE = EtudesEleveDrapeau(ignorePhase);
    m_etude.FlgDemandeRecouvrement = recouvrement;
    FlgDateLibre = m_etude.FlgDateLibre;
}

void TEleve::SetDateCertificat(bool anneeCourante, TDateTime date)
{
    const tEtudeEleve etude = GetEtude();
    Ecrit([&] {
        TQueryInternal q;
        if (anneeCourante) {
            q.SQL().Add(QStringLiteral("UPDATE ETUDES SET DATE_CERTIFICAT = :dCertificat WHERE ") +
                        kEtudesEleveLigneOuverte);
        } else {
            // The shown class's row of that year that ended last: NULL exit
            // and change dates count as the latest on both servers.
            q.SQL().Add(
                QStringLiteral(
                    "UPDATE ETUDES SET DATE_CERTIFICAT = :dCertificat WHERE ETUDE_ID = (SELECT E.ETUDE_ID "
                    "FROM "
                    "ETUDES E WHERE E.ELEVE_ID = :nEleveId AND E.ANNEE_SCOLAIRE = :nAnnee AND "
                    "COALESCE(E.CLASSE_CODE, '') = :sClasse AND COALESCE(E.GRILLE_CODE, '') = :sGrille AND "
                    "COALESCE(E.SOUS_CLASSE, '') = :sSousClasse AND ") +
                EtudesEleveCondDate("E.INSCRIPTION_DATE", "dInscription", etude.INSCRIPTION_DATE) +
                QStringLiteral(" ORDER BY CASE WHEN E.DATE_SORTIE IS NULL THEN 0 ELSE 1 END, "
                               "E.DATE_SORTIE DESC, CASE WHEN E.DATE_INS_CLASSE IS NULL THEN 0 ELSE 1 "
                               "END, E.DATE_INS_CLASSE DESC, E.ETUDE_ID DESC LIMIT 1)"));
            q.ParamByName(QStringLiteral("sClasse"))
                .SetAsString(etude.CLASSE_CODE.isNull() ? QStringLiteral("") : etude.CLASSE_CODE);
            q.ParamByName(QStringLiteral("sGrille"))
                .SetAsString(etude.GRILLE_CODE.isNull() ? QStringLiteral("") : etude.GRILLE_CODE);
            q.ParamByName(QStringLiteral("sSousClasse"))
                .SetAsString(etude.SOUS_CLASSE.isNull() ? QStringLiteral("") : etude.SOUS_CLASSE);
            if (!etude.INSCRIPTION_DATE.IsZero())
                LieDate(q, "dInscription", etude.INSCRIPTION_DATE);
        }
        LieDate(q, "dCertificat", date);
        q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
        q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(AnneeScolaire);
        q.ExecSQL();
        return q.RowsAffected();
    });
    m_etude.DATE_CERTIFICAT = date;
}

void TEleve::SetCefaAnneeDegre(int anneeDegre)
{
    const bool anneePassee = Ecole && Ecole->AnneePassee;
    Ecrit([&] {
        TQueryInternal q;
        if (anneePassee)
            q.SQL().Add(
                QStringLiteral("UPDATE ETUDES SET CEFA_ANNEE_DEGRE = :nDegre WHERE ETUDE_ID = (SELECT "
                               "E.ETUDE_ID FROM ETUDES E "
                               "WHERE E.ELEVE_ID = :nEleveId AND E.ANNEE_SCOLAIRE = :nAnnee ORDER BY CASE "
                               "WHEN E.DATE_SORTIE "
                               "IS NULL THEN 0 ELSE 1 END, E.DATE_SORTIE DESC, E.ETUDE_ID DESC LIMIT 1)"));
        else
            q.SQL().Add(QStringLiteral("UPDATE ETUDES SET CEFA_ANNEE_DEGRE = :nDegre WHERE ") +
                        kEtudesEleveLigneOuverte);
        q.ParamByName(QStringLiteral("nDegre")).SetAsInteger(anneeDegre);
        q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
        q.ParamByName(QStringLiteral("nAnnee")).SetAsInteger(AnneeScolaire);
        q.ExecSQL();
        return q.RowsAffected();
    });
    m_etude.CEFA_ANNEE_DEGRE = anneeDegre;
}

void TEleve::SetLanguesTitulaire(const QString &langue1, const QString &langue2, int titulaireId,
                                 const QString &langue3)
{
    m_etude.CODE_LANGUE = langue1;
    m_etude.CODE_LANGUE_2 = langue2;
    m_etude.CODE_LANGUE_3 = langue3;
    // The pages hand -1 for "no titular of its own".
    m_etude.TITULAIRE_ID = titulaireId > 0 ? titulaireId : 0;
}

QList<tEtudeEleve> TEleve::GetHistoriqueEtudes() const
{
    QList<tEtudeEleve> historique;
    if (ELEVE_ID <= 0)
        return historique;
    TQueryInternal q;
    q.SetRequestLive(false);
    // LEFT JOINs: a row of a class the school no longer has stays in the
    // history. Newest first; a missing enrolment, class change or update
    // date counts as the oldest, a missing exit date (the row still open)
    // as the newest, alike on both servers.
    q.SQL().Add(QStringLiteral(
        "SELECT ETUDES.*, CLASSE.NIVEAU, CLASSE.TYPE_ENSEIGNEMENT, GRILLE.DESCRIPTIF FROM ETUDES "
        "LEFT JOIN CLASSE ON CLASSE.CLASSE_CODE = ETUDES.CLASSE_CODE "
        "LEFT JOIN GRILLE ON GRILLE.CLASSE_CODE = ETUDES.CLASSE_CODE AND GRILLE.GRILLE_CODE = "
        "ETUDES.GRILLE_CODE "
        "WHERE ETUDES.ELEVE_ID = :nEleveId ORDER BY "
        "CASE WHEN ETUDES.INSCRIPTION_DATE IS NULL THEN 1 ELSE 0 END, ETUDES.INSCRIPTION_DATE DESC, "
        "CASE WHEN ETUDES.DATE_INS_CLASSE IS NULL THEN 1 ELSE 0 END, ETUDES.DATE_INS_CLASSE DESC, "
        "CASE WHEN ETUDES.DATE_MAJ IS NULL THEN 1 ELSE 0 END, ETUDES.DATE_MAJ DESC, "
        "CASE WHEN ETUDES.DATE_SORTIE IS NULL THEN 0 ELSE 1 END, ETUDES.DATE_SORTIE DESC, "
        "ETUDES.ETUDE_ID DESC LIMIT 49"));
    q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
    q.Open();
    for (; !q.Eof(); q.Next())
        historique.append(LitEtude(q));
    return historique;
}
