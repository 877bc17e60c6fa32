/*
 * Shared pieces for wizards that check pupils before sending statistics. A TLigneVerification
 * shows the progress and the outcome of one check, and the anomaly list collects the pupils set
 * aside, from which RapportAnomalies makes a report that MontreRapportAnomalies displays. Two
 * questions fill in what is missing: the school's FASE number, and the option codes of the grids,
 * which are then copied to the pupils already in memory.
 */
#include "statistics/ui/VerificationStatistiques.h"

#include "core/SchoolServices.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "organisation/ui/Frm_ComplementInformationGenerique.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>

namespace {

const QString kVsTitreFase = QStringLiteral("Enregistrement des paramètres manquants");
const QString kVsQuestionFase = QStringLiteral("Veuillez indiquer le numéro fase de l'établissement ");

} // namespace

TLigneVerification::TLigneVerification(const QString &libelle, QWidget *parent) : QWidget(parent)
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    lblLibelle = new QLabel(libelle, this);
    lblLibelle->setMinimumWidth(170);
    pbProgression = new QProgressBar(this);
    pbProgression->setTextVisible(false);
    pbProgression->setValue(0);
    imgEtat = new QLabel(this);
    imgEtat->setFixedWidth(24);
    imgEtat->setAlignment(Qt::AlignCenter);
    l->addWidget(lblLibelle);
    l->addWidget(pbProgression, 1);
    l->addWidget(imgEtat);
}

// The state is stored as well as drawn, because callers read it back through EtatCourant() to
// decide whether they may go on. Attente leaves the style sheet alone: there is no text to colour,
// and the next mark sets its own.
void TLigneVerification::SetEtat(Etat etat)
{
    m_etat = etat;
    switch (etat) {
    case Etat::Attente:
        imgEtat->clear();
        imgEtat->setToolTip(QString());
        break;
    case Etat::Correct:
        imgEtat->setText(QStringLiteral("\u2714"));
        imgEtat->setStyleSheet(QStringLiteral("color: #1a8f1a; font-weight: bold;"));
        imgEtat->setToolTip(QStringLiteral("Vérification réussie"));
        break;
    case Etat::Erreur:
        imgEtat->setText(QStringLiteral("\u2718"));
        imgEtat->setStyleSheet(QStringLiteral("color: #c81e1e; font-weight: bold;"));
        imgEtat->setToolTip(QStringLiteral("Vérification en échec"));
        break;
    }
}

void TLigneVerification::Demarre(int maximum)
{
    // A QProgressBar whose minimum and maximum are both 0 shows an endless busy animation, so an
    // empty check gets the range 0 to 1 instead.
    pbProgression->setMaximum(qMax(1, maximum));
    pbProgression->setValue(0);
}

void TLigneVerification::Avance()
{
    // Extra calls beyond the announced maximum leave the bar full.
    if (pbProgression->value() < pbProgression->maximum())
        pbProgression->setValue(pbProgression->value() + 1);
    // Lets the bar repaint during a long loop while clicks and keys wait, so the user cannot start
    // something else in the middle of a check.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The column order is shared with AjouteAnomalie, which writes by index, and with the report,
// which takes its columns from this list.
QTreeWidget *CreeListeAnomalies(QWidget *parent)
{
    auto *liste = new QTreeWidget(parent);
    liste->setRootIsDecorated(false);
    liste->setColumnCount(4);
    liste->setHeaderLabels({QStringLiteral("Nom de l'élève"), QStringLiteral("Prénom de l'élève"),
                            QStringLiteral("Classe"), QStringLiteral("Anomalie")});
    liste->setColumnWidth(0, 140);
    liste->setColumnWidth(1, 120);
    liste->setColumnWidth(2, 90);
    liste->header()->setStretchLastSection(true);
    return liste;
}

void AjouteAnomalie(QTreeWidget *liste, const QString &nom, const QString &prenom, const QString &classe,
                    const QString &anomalie)
{
    // Building the item with the list as parent both appends it and gives the list its ownership.
    auto *item = new QTreeWidgetItem(liste);
    item->setText(0, nom);
    item->setText(1, prenom);
    item->setText(2, classe);
    item->setText(3, anomalie);
}

bool DemandeFaseManquante(QWidget *parent)
{
    for (;;) {
        QInputDialog saisie(parent);
        saisie.setWindowTitle(kVsTitreFase);
        saisie.setLabelText(kVsQuestionFase);
        if (ShowModal(saisie) != QDialog::Accepted)
            return false;
        // Spaces alone count as no answer and the question returns in a new, empty box; " 1234 "
        // is recorded as "1234". Only cancelling leaves the loop without a number.
        const QString fase = saisie.textValue().trimmed();
        if (!fase.isEmpty()) {
            SetParameter(QStringLiteral("FASE"), fase);
            return true;
        }
    }
}

// Returns null for a missing or empty list, and also when the report template cannot be opened, so
// callers must test the result.
std::unique_ptr<TRapport2> RapportAnomalies(const QTreeWidget *liste, const QString &titre,
                                            const QString &anneeScolaire, const QString &nomEcole)
{
    if (!liste || liste->topLevelItemCount() == 0)
        return nullptr;
    QFile f(QStringLiteral(":/documents/modeles/RepDynamicFromListview.json"));
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    auto rapport = std::make_unique<TRapport2>(titre, f.readAll());
    rapport->SetVariable(QStringLiteral("AnneeScolaire"), anneeScolaire);
    rapport->SetVariable(QStringLiteral("NomEcole"), nomEcole);
    rapport->SetVariable(QStringLiteral("NomRapportSSTitre"),
                         QStringLiteral("Edition du ") +
                             Clock::Now().ToDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    rapport->SetColumnsFromListView(liste);
    return rapport;
}

bool DemandeCodesOptionsGrilles(QWidget *parent, TEcole &ecole, const QList<TGrille *> &grilles,
                                TListeOption *options)
{
    TFrmComplementInformationGenerique dlg(parent);
    dlg.SetGrilles(grilles);
    dlg.SetListeOption(options);
    // The dialog reports success with its own result code, not with QDialog::Accepted.
    if (ShowModal(dlg) != TFrmComplementInformationGenerique::kResultatTermine)
        return false;
    // Without loaded grids there is no pupil to update, yet the codes were confirmed, hence true.
    if (!ecole.Grilles)
        return true;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *eleve = classe->GetEleve(i);
            TGrille *g = eleve ? ecole.Grilles->GetGrille(eleve->CLASSE_CODE, eleve->GRILLE_CODE) : nullptr;
            // The comparison is between pointers: the grids passed in must be the objects held by
            // ecole.Grilles, not copies. A null pupil gave a null grid above and is skipped here
            // too.
            if (!g || !grilles.contains(g))
                continue;
            // Changes one field on a copy of the study row and hands the whole row back, so the
            // other fields keep their values.
            tEtudeEleve etude = eleve->GetEtude();
            etude.CODE_OPTION_GRP = g->GetCodeOptionGrp();
            eleve->SetEtude(etude);
        }
    }
    return true;
}

// Takes over the report, which is freed after ShowReport returns; null is the normal way to say
// there is nothing to print.
void MontreRapportAnomalies(std::unique_ptr<TRapport2> rapport)
{
    if (!rapport) {
        ShowInfo(QStringLiteral("Aucune anomalie à imprimer."));
        return;
    }
    rapport->ShowReport();
}
