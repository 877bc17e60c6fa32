#include "discipline/ui/RapportsSuiviImpression.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "discipline/Classe_SuiviEleve.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/TemplateJson.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QTreeWidget>

namespace {

constexpr double kSuiviLargeur = 523; // A4 portrait inside margins of 36

QJsonObject SuiviMemo(const QString &nom, const QString &texte, double x, double y, double largeur,
                      double hauteur = 16, bool gras = false, int taille = 10,
                      const QString &cadre = QString())
{
    TJsonMemo m(texte, x, y, largeur, hauteur);
    m.Name(nom).Font(taille, gras).WordWrap(true).Stretch(cadre.isEmpty());
    if (!cadre.isEmpty())
        m.Frame(cadre, 1);
    return m;
}

} // namespace

QByteArray ModeleRapportSuivi()
{
    const QString tout = QStringLiteral("all");
    const QJsonArray bandes{
        JsonBand(
            QStringLiteral("pageHeader"), QStringLiteral("EnTete"), QString(), 78,
            {SuiviMemo(QStringLiteral("NomEcole"), QStringLiteral("[NomEcole]"), 0, 0, 340, 18, true, 12),
             SuiviMemo(QStringLiteral("Annee"), QStringLiteral("Année Scolaire [AnneeScolaire]"), 340, 0,
                       183),
             SuiviMemo(QStringLiteral("Titre"), QStringLiteral("[Titre]"), 0, 26, kSuiviLargeur, 24, true,
                       16),
             SuiviMemo(QStringLiteral("Edition"), QStringLiteral("Edition du [DateJour]"), 0, 54,
                       kSuiviLargeur)}),
        JsonBand(
            QStringLiteral("masterData"), QStringLiteral("Eleve"), QStringLiteral("MasterDataSet"), 84,
            {SuiviMemo(QStringLiteral("NomEleve"), QStringLiteral("[NomEleve]"), 0, 0, kSuiviLargeur, 18,
                       true, 12),
             SuiviMemo(QStringLiteral("Naissance"), QStringLiteral("[Ne] le [DateNaissance]  ([Age] ans)"), 0,
                       20, kSuiviLargeur),
             SuiviMemo(QStringLiteral("Classe"), QStringLiteral("Classe : [Classe]"), 0, 38, kSuiviLargeur),
             SuiviMemo(QStringLiteral("ColDate"), QStringLiteral("Date"), 0, 64, 80, 18, true, 10, tout),
             SuiviMemo(QStringLiteral("ColAction"), QStringLiteral("Action"), 80, 64, 150, 18, true, 10,
                       tout),
             SuiviMemo(QStringLiteral("ColDetail"), QStringLiteral("Détail"), 230, 64, 293, 18, true, 10,
                       tout)}),
        JsonBand(
            QStringLiteral("detailData"), QStringLiteral("Ligne"), QStringLiteral("DetailDataSet"), 18,
            {SuiviMemo(QStringLiteral("Date"), QStringLiteral("[Date]"), 0, 0, 80, 18, false, 9),
             SuiviMemo(QStringLiteral("Action"), QStringLiteral("[Action]"), 80, 0, 150, 18, false, 9),
             SuiviMemo(QStringLiteral("Detail"), QStringLiteral("[Detail]"), 230, 0, 293, 18, false, 9)}),
        JsonBand(QStringLiteral("pageFooter"), QStringLiteral("Pied"), QString(), 20,
                 {SuiviMemo(QStringLiteral("Page"), QStringLiteral("Page [PAGE#] / [TOTALPAGES]"), 400, 2,
                            123, 16, false, 8)}),
    };
    return JsonA4Template(QStringLiteral("SuiviScolaire"), QStringLiteral("Suivi scolaire"), bandes);
}

void RemplitArbreHistoriqueSuivi(QTreeWidget *arbre, const TEleve &eleve,
                                 const QList<TLigneHistoriqueSuivi> &lignes)
{
    arbre->clear();
    const QString nom = eleve.GetNomPrenom();
    const QString sexe = eleve.GetInfo().SEXE_TYPE.left(1);
    QTreeWidgetItem *racine = AddReportItem(
        arbre, nullptr, nom,
        {QStringLiteral("NomEleve=") + nom,
         QStringLiteral("Classe=") + (eleve.Classe ? eleve.Classe->GetLibelle() : QString()),
         QStringLiteral("DateNaissance=") +
             eleve.NAISSANCE_DATE.ToDateTime().date().toString(QStringLiteral("dd/MM/yyyy")),
         QStringLiteral("Sexe=") + sexe, QStringLiteral("Age=") + QString::number(eleve.GetAge()),
         // "Née" or "Né" by the sex code ("My" names are the engine's own).
         QStringLiteral("Ne=") +
             (sexe == QLatin1String("F") ? QStringLiteral("Née") : QStringLiteral("Né"))});
    for (const TLigneHistoriqueSuivi &l : lignes)
        AddReportItem(arbre, racine, l.Id,
                      {QStringLiteral("Date=") + l.Date, QStringLiteral("Action=") + l.Action,
                       QStringLiteral("Detail=") + l.Detail});
}

std::unique_ptr<TRapport> ConstruitRapportSuivi(QTreeWidget *arbre, const TEleve &eleve,
                                                const QList<TLigneHistoriqueSuivi> &lignes,
                                                const QStringList &variables)
{
    RemplitArbreHistoriqueSuivi(arbre, eleve, lignes);
    auto rapport = std::make_unique<TRapport>(QStringLiteral("Suivi scolaire"), ModeleRapportSuivi(), arbre);
    rapport->SetVariables(variables);
    return rapport;
}

bool OffreImpressionSuivi(QWidget *expediteur, const TEleve *eleve)
{
    if (!eleve) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un élève au préalable."));
        return false;
    }
    if (TFrmMain *principale = TFrmMain::Instance(); principale && principale->ProfesseurId() != -1)
        return false;
    TPrintOfferMessage offre;
    offre.Reports = {QStringLiteral("Suivi scolaire"),
                     QStringLiteral("Protocole des aménagements raisonnables")};
    offre.SelectedId = eleve->ELEVE_ID;
    offre.Sender = expediteur;
    SendToAllWindows(offre);
    return true;
}

bool ImprimeRapportSuivi(int index, TEleve *eleve, TEcole *ecole)
{
    if (index != 0 || !eleve || !ecole)
        return false;
    const TSuivisEleves suivis(ecole->AnneeScolaire);
    QList<TDocumentEleve *> documents;
    if (TDocumentsEleve *log = eleve->GetDocuments())
        for (int i = 0; i < log->Count(); ++i)
            documents << log->GetItem(i);
    const QList<TLigneHistoriqueSuivi> lignes = GetHistoriqueImpression(suivis, eleve->ELEVE_ID, documents);
    QTreeWidget arbre;
    const std::unique_ptr<TRapport> rapport =
        ConstruitRapportSuivi(&arbre, *eleve, lignes,
                              {QStringLiteral("AnneeScolaire=") + ecole->GetLibelleAnneeScolaire(),
                               QStringLiteral("NomEcole=") + GlobalParams.NOM_ECOLE,
                               QStringLiteral("DateJour=") +
                                   Clock::Today().ToDateTime().date().toString(QStringLiteral("dd/MM/yyyy")),
                               QStringLiteral("Titre=Suivi scolaire")});
    return rapport->ShowReport();
}
