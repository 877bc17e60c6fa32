/*
 * Prepares the childcare tax attestations of one year: it loads a line per pupil with its periods,
 * checks the lines, then either writes a ZIP archive or prints the ticked pupils. SetEcole must
 * come first, since it builds the previous school year that loading needs; picking a year in the
 * combo box then fills m_lignes and the tree. Tree rows hold only indexes into m_lignes, and those
 * lines point at pupils of the schools, so rows and lines are dropped before the previous year is
 * released. Both outputs run VerifierDonnees first and reuse the m_verification and m_identites it
 * leaves behind.
 */
#include "childcare/ui/Frm_Attestations_Garderies.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/ListRoutines.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Item data role holding the row's index in m_lignes. Pupil rows and their period rows both carry
// it, and LigneDe turns it back into a line.
constexpr int kRoleLigne = Qt::UserRole + 1;

const QString kDemandeFichierAvecAnomalies = QStringLiteral(
    "Des anomalies ont été détectées.\r\nLe fichier peut être créé mais celui-ci ne contriendra pas les "
    "attestations incomplètes\r\nVoulez-vous créer le fichier ?");

// A zero date gives an empty cell instead of a meaningless day.
QString JourAttestation(TDateTime date)
{
    return date.IsZero() ? QString() : date.ToDate().toString(QStringLiteral("dd-MM-yyyy"));
}

// If the embedded resource cannot be opened, an empty array is passed on as the built-in template;
// the choice between it and a school's own template is left to SchoolOrBuiltInTemplate.
QByteArray ModeleAttestation()
{
    QFile f(QStringLiteral(":/childcare/attestations/AttestationContributionNew.json"));
    const QByteArray integre = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    return SchoolOrBuiltInTemplate(QStringLiteral("AttestationContributionNew"), integre);
}

} // namespace

TFrmAttestationsGarderies::TFrmAttestationsGarderies(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmAttestationsGarderies"));
    setWindowTitle(QStringLiteral("Attestations fiscales des garderies"));
    auto *racine = new QVBoxLayout(this);

    auto *haut = new QHBoxLayout;
    auto *libelle = new QLabel(QStringLiteral("Année Fiscale:"), this);
    cxComboBox1 = new QComboBox(this);
    cxComboBox1->setObjectName(QStringLiteral("cxComboBox1"));
    cxComboBox1->setEditable(false);
    libelle->setBuddy(cxComboBox1);
    btnVerification = new QPushButton(QStringLiteral("Vérification"), this);
    btnVerification->setObjectName(QStringLiteral("btnVerification"));
    btnFichier = new QPushButton(QStringLiteral("Fichier Electronique"), this);
    btnFichier->setObjectName(QStringLiteral("btnFichier"));
    lblProgression = new QLabel(this);
    lblProgression->setObjectName(QStringLiteral("lblProgression"));
    lblProgression->hide();
    haut->addWidget(libelle);
    haut->addWidget(cxComboBox1);
    haut->addSpacing(12);
    haut->addWidget(btnVerification);
    haut->addWidget(btnFichier);
    haut->addWidget(lblProgression, 1);
    racine->addLayout(haut);

    pgAttestations = new QTabWidget(this);
    pgAttestations->setObjectName(QStringLiteral("pgAttestations"));
    tabRecapitulatif = new QWidget;
    tabRecapitulatif->setObjectName(QStringLiteral("tabRecapitulatif"));
    auto *recap = new QVBoxLayout(tabRecapitulatif);
    auto *selection = new QHBoxLayout;
    SpeedButton1 = new QToolButton(tabRecapitulatif);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Tout sélectionner"));
    SpeedButton2 = new QToolButton(tabRecapitulatif);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("Ne rien sélectionner"));
    selection->addWidget(SpeedButton1);
    selection->addWidget(SpeedButton2);
    selection->addStretch(1);
    recap->addLayout(selection);
    tvGarderies = new QTreeWidget(tabRecapitulatif);
    tvGarderies->setObjectName(QStringLiteral("tvGarderies"));
    tvGarderies->setHeaderLabels({QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"), QStringLiteral("Montant"),
                                  QStringLiteral("Date début"), QStringLiteral("Date fin"),
                                  QStringLiteral("Total Jour"), QStringLiteral("Responsable 1"),
                                  QStringLiteral("Responsable 2")});
    tvGarderies->setColumnWidth(0, 220);
    tvGarderies->setColumnWidth(1, 120);
    recap->addWidget(tvGarderies, 1);
    lblNbEleves = new QLabel(tabRecapitulatif);
    lblNbEleves->setObjectName(QStringLiteral("lblNbEleves"));
    recap->addWidget(lblNbEleves);
    pgAttestations->addTab(tabRecapitulatif, QStringLiteral("Récapitulatif"));

    tabAnomalies = new QWidget;
    tabAnomalies->setObjectName(QStringLiteral("tabAnomalies"));
    auto *anomalies = new QVBoxLayout(tabAnomalies);
    ListView1 = new QTreeWidget(tabAnomalies);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"), QStringLiteral("Année"),
                                QStringLiteral("Statut"), QStringLiteral("Erreur")});
    ListView1->setColumnWidth(0, 220);
    ListView1->setColumnWidth(1, 120);
    ListView1->setColumnWidth(2, 60);
    ListView1->setColumnWidth(3, 60);
    ListView1->setColumnWidth(4, 380);
    anomalies->addWidget(ListView1, 1);
    lblNbAnomalies = new QLabel(tabAnomalies);
    lblNbAnomalies->setObjectName(QStringLiteral("lblNbAnomalies"));
    anomalies->addWidget(lblNbAnomalies);
    pgAttestations->addTab(tabAnomalies, QStringLiteral("Anomalies"));
    // The anomalies tab (index 1) stays hidden until VerifierDonnees has got past the school's own
    // check. SetEcole hides it again, because the results belong to the school that was checked.
    pgAttestations->setTabVisible(1, false);
    racine->addWidget(pgAttestations, 1);

    // Index -1 means nothing is selected and loads nothing. A text that is not a number is loaded
    // as year 0.
    connect(cxComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        bool ok = false;
        const int annee = cxComboBox1->itemText(index).toInt(&ok);
        ChargerAttestations(ok ? annee : 0);
    });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SetTreeGridChecked(true, tvGarderies); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SetTreeGridChecked(false, tvGarderies); });
    connect(btnVerification, &QPushButton::clicked, this, [this] { VerifierDonnees(true); });
    connect(btnFichier, &QPushButton::clicked, this, [this] { btnFichierClick(); });
    RegisterMessageReceiver(this);
}

TFrmAttestationsGarderies::~TFrmAttestationsGarderies() = default;

// Empties everything tied to the former school before switching. The lines go before m_precedente
// is reset because they point into that school's pupils. A null school is accepted: the combo box
// stays empty and nothing can be loaded.
void TFrmAttestationsGarderies::SetEcole(TEcole *ecole)
{
    tvGarderies->clear();
    ListView1->clear();
    m_lignes.clear();
    m_verification = {};
    m_identites = {};
    m_annee = 0;
    m_ecole = ecole;
    m_precedente.reset();
    // Adding the first item to an empty combo box selects it and emits currentIndexChanged.
    // Without the block, that would start a load before m_precedente exists. Signals return only
    // once the selection is back at -1, so the first load waits for the user's choice.
    cxComboBox1->blockSignals(true);
    cxComboBox1->clear();
    if (ecole) {
        cxComboBox1->addItem(QString::number(ecole->AnneeScolaire));
        cxComboBox1->setCurrentIndex(-1);
        // Loading reads two school years: the given one and the one before it, built here with the
        // same level, site and grid settings. With AnneeScolaire at 2024, the combo box offers
        // 2024 and this object covers 2023. The window owns it, unlike m_ecole.
        m_precedente = std::make_unique<TEcole>(ecole->NiveauFiltre, ecole->AnneeScolaire - 1,
                                                ecole->CodeImplantationFiltre, ecole->ParGrille, TDateTime(),
                                                ecole->ListeImplantations, true);
    }
    cxComboBox1->blockSignals(false);
    pgAttestations->setTabVisible(1, false);
    MetAJourCompteurs();
}

// An empty text hides the label, which is how the scope guards of the long operations end their
// progress display.
void TFrmAttestationsGarderies::Progression(const QString &texte)
{
    lblProgression->setText(texte);
    lblProgression->setVisible(!texte.isEmpty());
}

// Counts top-level rows only, so the period rows under a pupil do not inflate the number. Zero
// leaves the label blank and one takes the singular.
void TFrmAttestationsGarderies::MetAJourCompteurs()
{
    const int eleves = tvGarderies->topLevelItemCount();
    lblNbEleves->setText(eleves == 0   ? QString()
                         : eleves == 1 ? QStringLiteral("1 élève")
                                       : QString::number(eleves) + QStringLiteral(" élèves"));
    const int anomalies = ListView1->topLevelItemCount();
    lblNbAnomalies->setText(anomalies == 0   ? QString()
                            : anomalies == 1 ? QStringLiteral("1 anomalie")
                                             : QString::number(anomalies) + QStringLiteral(" anomalies"));
}

// The pointer leads into m_lignes and is valid only until that list is cleared or reloaded. A
// period row returns the line of its pupil. Missing data reads as 0, which is the first line, so
// any row added to the tree must set kRoleLigne.
const TLigneAttestation *TFrmAttestationsGarderies::LigneDe(const QTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    const int index = item->data(0, kRoleLigne).toInt();
    return index >= 0 && index < m_lignes.size() ? &m_lignes[index] : nullptr;
}

// Rebuilds the lines and the tree for one year. The old check result is dropped with the old
// lines, since it describes them. If loading throws, m_lignes keeps the empty state set here, so
// the tree stays empty after the error message.
void TFrmAttestationsGarderies::ChargerAttestations(int annee)
{
    tvGarderies->clear();
    m_lignes.clear();
    m_verification = {};
    m_annee = annee;
    if (!m_ecole || !m_precedente) {
        MetAJourCompteurs();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked, so each one set needs exactly one restore; the guard provides
    // it on every way out.
    const auto fin = qScopeGuard([this] {
        Progression(QString());
        QApplication::restoreOverrideCursor();
    });
    try {
        m_lignes = ChargeAttestations(*m_ecole, *m_precedente, annee, [this](int fait, int total) {
            // Refreshes the label every 50 pupils and on the last one, to spare repaints: for 120
            // pupils it shows 50, 100 and 120.
            if (fait % 50 == 0 || fait == total) {
                Progression(QStringLiteral("Traitement des élèves : %1/%2").arg(fait).arg(total));
                // Lets the label repaint during the load. User input is held back, otherwise a
                // click could start another load or a check while m_lignes is still being built.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
        });
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    for (int i = 0; i < m_lignes.size(); ++i) {
        const TLigneAttestation &ligne = m_lignes[i];
        auto *haut = new QTreeWidgetItem(tvGarderies);
        haut->setData(0, kRoleLigne, i);
        haut->setFlags(haut->flags() | Qt::ItemIsUserCheckable);
        haut->setCheckState(0, Qt::Unchecked);
        haut->setText(0, ligne.Eleve ? ligne.Eleve->GetNomPrenom() : QString());
        haut->setText(1, ligne.Classe);
        haut->setText(2, FormateMontantAttestation(ligne.Total));
        haut->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // The pupil row shows the total, while the dates, days and partial amounts appear only on
        // the period rows below it. Those rows store the same index i as their parent.
        for (const TPeriodeAttestation &p : ligne.Periodes) {
            auto *periode = new QTreeWidgetItem(haut);
            periode->setData(0, kRoleLigne, i);
            periode->setFlags(periode->flags() | Qt::ItemIsUserCheckable);
            periode->setCheckState(0, Qt::Unchecked);
            periode->setText(2, FormateMontantAttestation(p.Montant));
            periode->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            periode->setText(3, JourAttestation(p.Debut));
            periode->setText(4, JourAttestation(p.Fin));
            periode->setText(5, QString::number(p.Jours));
        }
    }
    // topLevelItem(0) is null when the year has no lines.
    if (QTreeWidgetItem *premier = tvGarderies->topLevelItem(0))
        premier->setExpanded(true);
    MetAJourCompteurs();
}

// Returns false only for an anomaly of the school itself, which blocks both outputs. Anomalies of
// pupils still return true: they are listed, kept in m_verification and left for the caller to
// weigh. The flag decides only whether the anomalies tab comes to the front.
bool TFrmAttestationsGarderies::VerifierDonnees(bool afficherAnomalies)
{
    ListView1->clear();
    m_verification = {};
    // Each check reads the identities again: a number corrected meanwhile counts.
    m_identites = {};
    MetAJourCompteurs();
    // The identities used by this check stay in m_identites, and the file and the printout are
    // then built from the same data.
    m_verification = VerifieAttestations(m_lignes, m_identites, m_ecole ? m_ecole->AnneeScolaire : 0);
    if (!m_verification.AnomalieEcole.isEmpty()) {
        ShowWarning(m_verification.AnomalieEcole);
        return false;
    }
    for (const TAnomalieAttestation &a : m_verification.Anomalies) {
        auto *item = new QTreeWidgetItem(ListView1);
        item->setText(0, a.NomPrenom);
        item->setText(1, a.Classe);
        item->setText(2, a.Annee);
        item->setText(3, a.Statut);
        item->setText(4, a.Erreur);
    }
    // A check changes only the marks, never the user's ticks.
    const QIcon alerte = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // The icon is set or removed on every row, so a pupil who no longer has an anomaly loses the
    // mark of an earlier check.
    for (int i = 0; i < tvGarderies->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tvGarderies->topLevelItem(i);
        const TLigneAttestation *ligne = LigneDe(item);
        item->setIcon(0, ligne && m_verification.Contient(ligne->Eleve) ? alerte : QIcon());
    }
    // Made visible even when the list is empty, so that a check without anomalies also has a
    // result to show.
    pgAttestations->setTabVisible(1, true);
    MetAJourCompteurs();
    if (afficherAnomalies)
        pgAttestations->setCurrentWidget(tabAnomalies);
    return true;
}

void TFrmAttestationsGarderies::btnFichierClick()
{
    if (!VerifierDonnees(true))
        return;
    // A complete check writes the file at once: the question is only about
    // the children left out.
    if (!m_verification.Anomalies.isEmpty() && !AskConfirmation(kDemandeFichierAvecAnomalies))
        return;
    CreerFichierBelcotax();
}

// Must follow a successful VerifierDonnees, whose results it passes on. It works from all of
// m_lignes together with the check result; the ticks in the tree play no part, unlike in printing.
void TFrmAttestationsGarderies::CreerFichierBelcotax()
{
    const auto fin = qScopeGuard([this] { Progression(QString()); });
    Progression(QStringLiteral("Calcul en cours..."));
    // Read once, so the number in the proposed file name and the school data in the XML come from
    // the same object.
    const TBelcotaxEcole ecole = EcoleAttestations();
    QFileDialog dialogue(this);
    dialogue.setObjectName(QStringLiteral("SaveDialog1"));
    dialogue.setOption(QFileDialog::DontUseNativeDialog);
    dialogue.setAcceptMode(QFileDialog::AcceptSave);
    dialogue.setDefaultSuffix(QStringLiteral("zip"));
    dialogue.setNameFilter(QStringLiteral("Archive ZIP (*.zip)"));
    dialogue.selectFile(NomFichierBelcotax(ecole.Bce, m_annee));
    // Cancelling ends quietly and the guard clears the progress text. The test for an empty
    // selection protects the constFirst call below.
    if (ShowModal(dialogue) != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
        return;
    try {
        const QByteArray xml =
            TexteBelcotax(ecole, m_annee, Clock::Today(), FichesBelcotax(m_lignes, m_verification, m_identites));
        QString erreur;
        // Failure arrives in two ways: writing the archive returns false with a text, while an
        // Exception raised in this block goes to the handler. Both return before the success
        // message.
        if (!EcritArchiveBelcotax(dialogue.selectedFiles().constFirst(), xml, erreur)) {
            ShowError(erreur);
            return;
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    ShowMessage(QStringLiteral("Votre fichier a été créé avec succès."));
}

// Prints the ticked pupils of the current year. The check runs with false so that it does not
// switch the user to the anomalies tab; customEvent chose this method because another tab was
// showing.
void TFrmAttestationsGarderies::ImprimerAttestations()
{
    // Attestations signed for a school without its identity would be void.
    if (!VerifierDonnees(false))
        return;
    const auto fin = qScopeGuard([this] { Progression(QString()); });
    QList<const TLigneAttestation *> cochees;
    const int lignesListe = tvGarderies->topLevelItemCount();
    for (int i = 0; i < lignesListe; ++i) {
        QTreeWidgetItem *item = tvGarderies->topLevelItem(i);
        // Only the pupil's own box counts; boxes on period rows are not read here.
        if (item->checkState(0) != Qt::Checked)
            continue;
        // The position is that of the row in the whole list, not among the ticked ones: a tick on
        // the 12th of 30 rows shows 12/30.
        Progression(QStringLiteral("Traitement des élèves : %1/%2").arg(i + 1).arg(lignesListe));
        cochees << LigneDe(item);
    }
    try {
        const TImpressionAttestations impression =
            ImpressionAttestations(*m_ecole, cochees, m_verification, m_identites, m_annee, Clock::Today());
        // Covers every case that leaves nothing to print, and stops before an empty report is
        // opened.
        if (impression.Noeuds.isEmpty()) {
            ShowMessage(kAucuneAttestationCochee);
            return;
        }
        TRapport2 rapport(kTitreAttestationGarderie, ModeleAttestation());
        for (const auto &[nom, valeur] : impression.Variables)
            rapport.SetVariable(nom, valeur);
        for (const TNoeudAttestation &n : impression.Noeuds) {
            TRapportNode *noeud = rapport.AddNode(nullptr, n.Nom);
            for (const auto &[nom, valeur] : n.Variables)
                noeud->SetVariable(nom, valeur);
        }
        // Cleared by hand because the guard acts only after ShowReport has returned, and the label
        // would otherwise stay on during that call.
        Progression(QString());
        rapport.ShowReport();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Prints ListView1 as it stands, without running a new check, so the page matches the rows on
// screen. Without a school, or if the template resource cannot be opened, it does nothing.
void TFrmAttestationsGarderies::ImprimerAnomalies()
{
    if (!m_ecole)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto curseur = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    QFile f(QStringLiteral(":/documents/modeles/RepDynamicFromListview.json"));
    if (!f.open(QIODevice::ReadOnly))
        return;
    try {
        TRapport2 rapport(kTitreAnomaliesAttestations, f.readAll());
        for (const auto &[nom, valeur] : VariablesAnomaliesAttestations(*m_ecole))
            rapport.SetVariable(nom, valeur);
        rapport.SetVariable(QStringLiteral("NomRapportSSTitre"),
                            QStringLiteral("Edition du ") +
                                Clock::Now().ToDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
        rapport.SetColumnsFromListView(ListView1);
        // The normal cursor must be back before the report opens. Dismissing the guard first keeps
        // the restore to one; otherwise the guard would take a second cursor off the stack on
        // leaving.
        curseur.dismiss();
        QApplication::restoreOverrideCursor();
        rapport.ShowReport();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmAttestationsGarderies::customEvent(QEvent *event)
{
    // The window prints at once: the attestations or the anomaly list, as
    // the tab shown says.
    if (RouteImpression(
            event,
            [this] {
                if (pgAttestations->currentWidget() == tabAnomalies)
                    ImprimerAnomalies();
                else
                    ImprimerAttestations();
            },
            [](const TPrintChoiceMessage &) {}))
        return;
    // A change of year replaces the school, so the new one is fetched from the main window. If the
    // top-level window is not a TFrmMain, SetEcole receives null and the view is emptied.
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        auto *main = qobject_cast<TFrmMain *>(window());
        SetEcole(main ? main->Ecole() : nullptr);
        return;
    }
    QWidget::customEvent(event);
}

// Frees the loaded childcare data when the window closes. m_ecole itself is kept, as it is not
// owned here, but m_precedente is gone, so ChargerAttestations gives an empty list until SetEcole
// is called again.
void TFrmAttestationsGarderies::closeEvent(QCloseEvent *event)
{
    if (m_ecole)
        m_ecole->ReleaseGarderiesEleves();
    // The rows point into the previous year's pupils.
    tvGarderies->clear();
    ListView1->clear();
    m_lignes.clear();
    m_verification = {};
    m_identites = {};
    m_precedente.reset();
    QWidget::closeEvent(event);
}
