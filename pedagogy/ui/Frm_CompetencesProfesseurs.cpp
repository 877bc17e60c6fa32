/*
 * Runs a three-page wizard in which a teacher edits the competences of a subject, checks those to
 * give for a period, then picks the pupils who receive them. Init has to come before the first
 * show, since that show triggers FormShow, which fills the lists from what Init kept. The
 * competence list is fetched from the teacher on demand and feeds both the editing page and the
 * choice page. Rows carry plain pointers to the model objects, which the handlers read back. Edits
 * on the first page go out at each click, while assignments wait for Finish.
 */
#include "pedagogy/ui/Frm_CompetencesProfesseurs.h"

#include "core/base/Messages.h"
#include "model/evaluation/Class_CompetencesGenerales.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/CompetencesProfesseurs.h"
#include "platform/ui/WizardPages.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace cpw = CompetencesProfesseurs;

namespace {

const QString kRouteCompetencesProf = QStringLiteral("Competences");
// Holds a void pointer whose real type depends on the list: TCompetenceGenerale in the two
// competence lists, TEleve in LstEleve, TClasse in lstClasse. Nothing checks the cast back, so a
// row must be read with the type of its own list. The row does not own the object.
constexpr int kRoleCompetenceProf = Qt::UserRole;
const QString kAjouterCompetence = QStringLiteral("Ajouter   ");
const QString kModifierCompetence = QStringLiteral("Modifier  ");

// Gives the four lists the same flat, single-selection look. No check box appears until a row is
// given a check state, which is why the rows of lstCompetenceMatiere show none.
QTreeWidget *ListeCompetencesProf(QWidget *parent, const QString &nom, const QStringList &colonnes)
{
    auto *l = new QTreeWidget(parent);
    l->setObjectName(nom);
    l->setRootIsDecorated(false);
    l->setHeaderLabels(colonnes);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    return l;
}

// Returns the checked rows in display order. Looking at the top level is enough because the lists
// have no child rows. The result points into the tree and is void once the list is cleared.
QList<QTreeWidgetItem *> CochesProf(const QTreeWidget *liste)
{
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        if (liste->topLevelItem(i)->checkState(0) == Qt::Checked)
            items << liste->topLevelItem(i);
    return items;
}

} // namespace

// Builds the widgets and their connections without reading any data, so the dialog can be created
// before its subject, pupil and teacher are known.
TFrmCompetencesProfesseurs::TFrmCompetencesProfesseurs(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCompetencesProfesseurs"));
    setWindowTitle(QStringLiteral("Gestionnaire de compétences"));
    auto *racine = new QVBoxLayout(this);
    wmWizard1 = new TWizardPages(this);
    wmWizard1->setObjectName(QStringLiteral("wmWizard1"));
    racine->addWidget(wmWizard1);

    // Page 1: the teacher's competences.
    wpGestion = wmWizard1->AddPage(
        QStringLiteral("wpGestion"), QStringLiteral("Gestion des compétences"),
        QStringLiteral("Cette étape vous permet d'ajouter de nouvelles compétences pour un cours donné"));
    auto *l1 = new QVBoxLayout(wpGestion);
    auto *ligneMatiere = new QHBoxLayout;
    ligneMatiere->addWidget(
        new QLabel(QStringLiteral("Liste des compétences disponibles pour le cours de "), wpGestion));
    lblNomMatiere = new QLabel(wpGestion);
    lblNomMatiere->setObjectName(QStringLiteral("lblNomMatiere"));
    ligneMatiere->addWidget(lblNomMatiere);
    ligneMatiere->addStretch();
    l1->addLayout(ligneMatiere);
    lstCompetenceMatiere = ListeCompetencesProf(wpGestion, QStringLiteral("lstCompetenceMatiere"),
                                                {QStringLiteral("Libellé de la compétence")});
    l1->addWidget(lstCompetenceMatiere);
    l1->addWidget(new QLabel(QStringLiteral("Détail de la compétence :"), wpGestion));
    memCompetence = new QPlainTextEdit(wpGestion);
    memCompetence->setObjectName(QStringLiteral("memCompetence"));
    memCompetence->setMaximumHeight(80);
    // At most 255 characters, as the column holds.
    connect(memCompetence, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = memCompetence->toPlainText();
        // Setting the text emits textChanged again, so this lambda runs a second time inside
        // itself. A paste of 300 characters is cut to 255, and the nested call then finds 255,
        // which is not above the limit, and stops.
        if (t.size() > 255) {
            memCompetence->setPlainText(t.left(255));
            // Replacing the text sends the cursor back to the start; without this, further typing
            // would land in front of the label.
            memCompetence->moveCursor(QTextCursor::End);
        }
    });
    l1->addWidget(memCompetence);
    auto *boutons = new QHBoxLayout;
    btnAjoutModifie = new QPushButton(kAjouterCompetence, wpGestion);
    btnAjoutModifie->setObjectName(QStringLiteral("btnAjoutModifie"));
    btnAjoutModifie->setToolTip(QStringLiteral("Ajout de compétence"));
    btnSupprime = new QPushButton(QStringLiteral("Supprimer"), wpGestion);
    btnSupprime->setObjectName(QStringLiteral("btnSupprime"));
    boutons->addStretch();
    boutons->addWidget(btnAjoutModifie);
    boutons->addWidget(btnSupprime);
    l1->addLayout(boutons);

    // Page 2: the competences to give.
    wpChoix =
        wmWizard1->AddPage(QStringLiteral("wpChoix"), QStringLiteral("Choix de compétences"),
                           QStringLiteral("Cet écran vous permet de choisir les compétences à attribuer"));
    auto *l2 = new QVBoxLayout(wpChoix);
    auto *lignePeriode = new QHBoxLayout;
    lignePeriode->addWidget(new QLabel(
        QStringLiteral("Veuillez cocher les compétences que vous souhaitez évaluer au bulletin pour la "),
        wpChoix));
    lblNomPeriode = new QLabel(wpChoix);
    lblNomPeriode->setObjectName(QStringLiteral("lblNomPeriode"));
    lignePeriode->addWidget(lblNomPeriode);
    lignePeriode->addStretch();
    l2->addLayout(lignePeriode);
    lstChoixCompetence = ListeCompetencesProf(wpChoix, QStringLiteral("lstChoixCompetence"),
                                              {QStringLiteral("Libellé de la compétence")});
    l2->addWidget(lstChoixCompetence);
    PanWarning = new QWidget(wpChoix);
    PanWarning->setObjectName(QStringLiteral("PanWarning"));
    auto *lw = new QVBoxLayout(PanWarning);
    auto *titreAvertissement = new QLabel(QStringLiteral("Avertissement"), PanWarning);
    QFont gras = titreAvertissement->font();
    gras.setBold(true);
    titreAvertissement->setFont(gras);
    lw->addWidget(titreAvertissement);
    auto *texteAvertissement =
        new QLabel(QStringLiteral("La période d'encodage est actuellement verrouillée. Vous ne pouvez pas "
                                  "attribuer de compétences aux matières."),
                   PanWarning);
    texteAvertissement->setWordWrap(true);
    lw->addWidget(texteAvertissement);
    PanWarning->setVisible(false);
    l2->addWidget(PanWarning);

    // Page 3: the pupils.
    wpAttribution = wmWizard1->AddPage(
        QStringLiteral("wpAttribution"), QStringLiteral("Attribution des compétences aux élèves"),
        QStringLiteral(
            "Cet écran vous permet d'attribuer les compétences sélectionnées à un ou plusieurs élèves"));
    // This constructor asks for Finish on this page alone, after the competences and the pupils
    // have both had their page.
    wpAttribution->FinishVisible = true;
    auto *l3 = new QVBoxLayout(wpAttribution);
    l3->addWidget(new QLabel(
        QStringLiteral(
            "Veuillez sélectionner le ou les élèves pour lesquels attribuer les compétences choisies:"),
        wpAttribution));
    auto *ligneEleve = new QHBoxLayout;
    rbEleve = new QRadioButton(QStringLiteral("L'élève actuellement sélectionné:"), wpAttribution);
    rbEleve->setObjectName(QStringLiteral("rbEleve"));
    // One option is checked from the start, so Finish finds a choice even if the user touches
    // nothing here. The two lists and their buttons start hidden to match it.
    rbEleve->setChecked(true);
    lblNomEleve = new QLabel(wpAttribution);
    lblNomEleve->setObjectName(QStringLiteral("lblNomEleve"));
    ligneEleve->addWidget(rbEleve);
    ligneEleve->addWidget(lblNomEleve);
    ligneEleve->addStretch();
    l3->addLayout(ligneEleve);
    rbListeEleve = new QRadioButton(QStringLiteral("les élèves suivants:"), wpAttribution);
    rbListeEleve->setObjectName(QStringLiteral("rbListeEleve"));
    rbListeClasse = new QRadioButton(QStringLiteral("les classes suivantes:"), wpAttribution);
    rbListeClasse->setObjectName(QStringLiteral("rbListeClasse"));
    // Keeps the three options exclusive. wmWizard1Finish counts on it: when neither rbEleve nor
    // rbListeEleve is checked, it takes the classes.
    auto *groupe = new QButtonGroup(this);
    groupe->addButton(rbEleve);
    groupe->addButton(rbListeEleve);
    groupe->addButton(rbListeClasse);
    l3->addWidget(rbListeEleve);
    l3->addWidget(rbListeClasse);
    LstEleve = ListeCompetencesProf(
        wpAttribution, QStringLiteral("LstEleve"),
        {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"), QStringLiteral("eleveid")});
    // The id is there as text only; the handlers take the pupil from the pointer on column 0.
    LstEleve->setColumnHidden(2, true);
    lstClasse = ListeCompetencesProf(wpAttribution, QStringLiteral("lstClasse"), {QStringLiteral("Classe")});
    LstEleve->setVisible(false);
    lstClasse->setVisible(false);
    l3->addWidget(LstEleve);
    l3->addWidget(lstClasse);
    auto *selection = new QHBoxLayout;
    btnSelectAll = new QPushButton(QStringLiteral("Tous sélectionner"), wpAttribution);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnSelectNone = new QPushButton(QStringLiteral("Ne rien sélectionner"), wpAttribution);
    btnSelectNone->setObjectName(QStringLiteral("btnSelectNone"));
    btnSelectAll->setVisible(false);
    btnSelectNone->setVisible(false);
    selection->addWidget(btnSelectAll);
    selection->addWidget(btnSelectNone);
    selection->addStretch();
    l3->addLayout(selection);

    wmWizard1->AddRoute(kRouteCompetencesProf, {wpGestion->Name, wpChoix->Name, wpAttribution->Name});
    wmWizard1->SetRoute(kRouteCompetencesProf);
    wmWizard1->ShowPage(wpGestion->Name, true);
    wmWizard1->OnFinish = [this] { wmWizard1Finish(); };
    // Cancel just closes the dialog. What was added, changed or deleted on the first page was
    // handled at its click and is not undone here.
    wmWizard1->OnCancel = [this] { reject(); };

    connect(btnAjoutModifie, &QPushButton::clicked, this, [this] { btnAjoutModifieClick(); });
    connect(btnSupprime, &QPushButton::clicked, this, [this] { btnSupprimeClick(); });
    connect(lstCompetenceMatiere, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { lstCompetenceMatiereClick(item); });
    // The clicked signal does not fire on setChecked, so code that changes the option itself must
    // also call the matching handler to show the right list.
    connect(rbEleve, &QRadioButton::clicked, this, [this] { rbEleveClick(); });
    connect(rbListeEleve, &QRadioButton::clicked, this, [this] { rbListeEleveClick(); });
    connect(rbListeClasse, &QRadioButton::clicked, this, [this] { rbListeClasseClick(); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
    connect(btnSelectNone, &QPushButton::clicked, this, [this] { btnSelectNoneClick(); });
    resize(640, 520);
}

TFrmCompetencesProfesseurs::~TFrmCompetencesProfesseurs() = default;

// Keeps the pointers without taking ownership, so the objects must outlive the dialog's use of
// them. It refreshes the labels but not the lists, which wait for FormShow. A null subject leaves
// just " :" in the label, and a null pupil an empty name.
void TFrmCompetencesProfesseurs::Init(TMatiere *matiere, TMatiere *matiereSecondaire, TEleve *eleve,
                                      int periode, int annee, TProfesseur *professeur)
{
    m_matiere = matiere;
    m_matiereSecondaire = matiereSecondaire;
    m_eleve = eleve;
    m_periode = periode;
    m_annee = annee;
    m_professeur = professeur;
    lblNomMatiere->setText((matiere ? matiere->LIBELLE_OFFICIEL : QString()) + QStringLiteral(" :"));
    lblNomPeriode->setText(QStringLiteral("Période n°") + QString::number(periode));
    lblNomEleve->setText(eleve ? eleve->GetNomPrenom() : QString());
    // Period 0 stands for a locked period: the warning shows and the choices of the last two pages
    // are disabled. The first page stays usable, and wmWizard1Finish tests the period again before
    // assigning.
    const bool verrouillee = periode == 0;
    PanWarning->setVisible(verrouillee);
    lstChoixCompetence->setEnabled(!verrouillee);
    rbEleve->setEnabled(!verrouillee);
    rbListeEleve->setEnabled(!verrouillee);
    rbListeClasse->setEnabled(!verrouillee);
    lblNomEleve->setEnabled(!verrouillee);
}

void TFrmCompetencesProfesseurs::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can get several show events, for instance when it is restored after being
    // minimized. Filling again would lose the check marks, so only the first one calls FormShow.
    if (!m_montre) {
        m_montre = true;
        FormShow();
    }
}

// Fetches the list at the first need and keeps the pointer. Callers must handle null, which comes
// back when the teacher or the subject is absent. Setting m_competences to null makes the next
// call ask the teacher again.
TCompetencesProfesseurMatiere *TFrmCompetencesProfesseurs::Competences()
{
    if (!m_competences && m_professeur && m_matiere)
        m_competences = m_professeur->GetCompetencesMatiere(m_matiere->Id);
    return m_competences;
}

void TFrmCompetencesProfesseurs::FormShow()
{
    // Drops the kept list before FillCompetences, so that it is asked for again with the teacher
    // and subject given to Init.
    m_competences = nullptr;
    m_editee = nullptr;
    wmWizard1->ShowPage(wpGestion->Name, true);
    FillCompetences();
    memCompetence->setFocus();

    LstEleve->clear();
    lstClasse->clear();
    // Without a pupil or his school there is nothing to load the pupils and classes from. Both
    // lists stay empty, but the competences above are already filled.
    if (!m_eleve || !m_eleve->Ecole)
        return;
    QList<cpw::TEleveListe> eleves;
    QList<QPair<QString, TClasse *>> classes;
    cpw::ChargeListes(*m_eleve->Ecole, m_professeur, m_matiere, m_matiereSecondaire, eleves, classes);
    for (const cpw::TEleveListe &e : eleves) {
        auto *item = new QTreeWidgetItem(LstEleve, {e.Nom, e.Classe, QString::number(e.Eleve->ELEVE_ID)});
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, kRoleCompetenceProf, QVariant::fromValue<void *>(e.Eleve));
    }
    for (const auto &c : classes) {
        auto *item = new QTreeWidgetItem(lstClasse, {c.first});
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, kRoleCompetenceProf, QVariant::fromValue<void *>(c.second));
    }
}

// Rebuilds the rows of the first two pages together, so they show the same competences. Every
// check mark on the second page is lost, and row pointers taken earlier are no longer valid.
void TFrmCompetencesProfesseurs::FillCompetences()
{
    lstCompetenceMatiere->clear();
    lstChoixCompetence->clear();
    TCompetencesProfesseurMatiere *liste = Competences();
    if (!liste)
        return;
    for (int i = 0; i < liste->Count(); ++i) {
        TCompetenceGenerale *c = liste->GetItem(i);
        auto *item = new QTreeWidgetItem(lstCompetenceMatiere, {c->LIBELLE});
        item->setData(0, kRoleCompetenceProf, QVariant::fromValue<void *>(c));
    }
    // Sorting comes before the copy below, which walks the rows in display order and so gives the
    // second page the same order without a sort of its own.
    lstCompetenceMatiere->sortItems(0, Qt::AscendingOrder);
    for (int i = 0; i < lstCompetenceMatiere->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *source = lstCompetenceMatiere->topLevelItem(i);
        auto *item = new QTreeWidgetItem(lstChoixCompetence, {source->text(0)});
        item->setData(0, kRoleCompetenceProf, source->data(0, kRoleCompetenceProf));
        item->setCheckState(0, Qt::Unchecked);
    }
}

// Switches the page to editing: m_editee decides whether the next save changes this competence or
// adds one, and the button caption only reflects it.
void TFrmCompetencesProfesseurs::lstCompetenceMatiereClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    m_editee = static_cast<TCompetenceGenerale *>(item->data(0, kRoleCompetenceProf).value<void *>());
    memCompetence->setPlainText(m_editee ? m_editee->LIBELLE : QString());
    btnAjoutModifie->setText(kModifierCompetence);
}

// Finds the row by the object's address, not its label, as the rows were just rebuilt. Making it
// current does not emit itemClicked, so editing mode is not entered. If no row matches, the
// selection stays as it is.
void TFrmCompetencesProfesseurs::SelectionneCompetence(const TCompetenceGenerale *competence)
{
    for (int i = 0; i < lstCompetenceMatiere->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lstCompetenceMatiere->topLevelItem(i);
        if (item->data(0, kRoleCompetenceProf).value<void *>() == competence) {
            lstCompetenceMatiere->setCurrentItem(item);
            lstCompetenceMatiere->scrollToItem(item);
            return;
        }
    }
}

// Leaves editing mode. The three steps belong together: a caption or memo left behind would no
// longer match a null m_editee. The selected row is not touched.
void TFrmCompetencesProfesseurs::RetourAjout()
{
    m_editee = nullptr;
    memCompetence->clear();
    btnAjoutModifie->setText(kAjouterCompetence);
}

void TFrmCompetencesProfesseurs::btnAjoutModifieClick()
{
    TCompetencesProfesseurMatiere *liste = Competences();
    if (!liste) {
        ShowInfo(cpw::MessageListeAbsente());
        return;
    }
    // Trimming serves this test only: a label of three spaces is refused, but an accepted text is
    // passed on with its outer spaces.
    if (memCompetence->toPlainText().trimmed().isEmpty()) {
        ShowInfo(cpw::MessageLibelleVide());
        return;
    }
    TCompetenceGenerale *c = nullptr;
    try {
        // A null m_editee means an addition here; otherwise it is the competence whose row was
        // clicked.
        c = cpw::EnregistreCompetence(*liste, m_editee, memCompetence->toPlainText());
    } catch (const ECompetenceGeneraleExist &e) {
        // The memo keeps what was typed, to be corrected.
        ShowError(e.Message());
        return;
    } catch (const Exception &e) {
        ShowError(e.Message());
        // The rows are rebuilt from the list as it now stands, while the memo and m_editee keep
        // their values, so the user can try again.
        FillCompetences();
        return;
    }
    // The order matters: refilling destroys the old rows, so the selection has to follow it.
    // RetourAjout comes last, leaving the saved row highlighted while the next save adds a new
    // competence.
    FillCompetences();
    SelectionneCompetence(c);
    RetourAjout();
}

void TFrmCompetencesProfesseurs::btnSupprimeClick()
{
    TCompetencesProfesseurMatiere *liste = Competences();
    if (!liste) {
        ShowInfo(cpw::MessageListeAbsente());
        return;
    }
    // The test is on m_editee, not on the highlighted row. After an addition the new row is
    // highlighted but m_editee is null, so the user must click it before deleting.
    if (!m_editee) {
        ShowInfo(cpw::MessageChoisirCompetence());
        return;
    }
    if (!AskWarning(cpw::QuestionSuppression()))
        return;
    try {
        // The result is the number of pupils that prevent the deletion. With 3, the warning is
        // given that number and the method returns with the competence still being edited; with 0,
        // it goes on to refresh the lists.
        const int eleves = cpw::SupprimeCompetence(*liste, m_editee);
        if (eleves > 0) {
            ShowWarning(cpw::MessageSuppressionRefusee(eleves));
            return;
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
        // The list is read again as stored.
        m_professeur->CompetencesMatiere.reset();
        // The reset above drops the teacher's list, so the kept pointer must go too, before
        // FillCompetences uses it. Competences() then asks the teacher for a new one.
        m_competences = nullptr;
    }
    FillCompetences();
    // Also clears m_editee, which would otherwise still point to the competence just removed.
    RetourAjout();
}

void TFrmCompetencesProfesseurs::rbEleveClick()
{
    LstEleve->setVisible(false);
    lstClasse->setVisible(false);
    btnSelectAll->setVisible(false);
    btnSelectNone->setVisible(false);
}

// Only the visibility changes. Marks made in the other list survive the switch, but
// wmWizard1Finish reads just the list of the checked option.
void TFrmCompetencesProfesseurs::rbListeEleveClick()
{
    LstEleve->setVisible(true);
    lstClasse->setVisible(false);
    btnSelectAll->setVisible(true);
    btnSelectNone->setVisible(true);
}

void TFrmCompetencesProfesseurs::rbListeClasseClick()
{
    LstEleve->setVisible(false);
    lstClasse->setVisible(true);
    btnSelectAll->setVisible(true);
    btnSelectNone->setVisible(true);
}

// Acts on the list of the checked option, hidden or not. With rbEleve checked there is no list,
// and nothing happens.
void TFrmCompetencesProfesseurs::CocheTout(bool coche)
{
    QTreeWidget *liste = rbListeEleve->isChecked()    ? LstEleve
                         : rbListeClasse->isChecked() ? lstClasse
                                                      : nullptr;
    if (!liste)
        return;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        liste->topLevelItem(i)->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
}

void TFrmCompetencesProfesseurs::btnSelectAllClick()
{
    CocheTout(true);
}

void TFrmCompetencesProfesseurs::btnSelectNoneClick()
{
    CocheTout(false);
}

// Gathers the checked competences and the pupils of the chosen option, then assigns pupil by
// pupil. With period 0 or no subject it assigns nothing and still closes the dialog as accepted.
void TFrmCompetencesProfesseurs::wmWizard1Finish()
{
    if (m_periode != 0 && m_matiere) {
        // May stay empty when nothing is checked; AssignToPupil is still called for each pupil,
        // with the empty list.
        QList<int> competences;
        for (const QTreeWidgetItem *item : CochesProf(lstChoixCompetence))
            if (auto *c =
                    static_cast<TCompetenceGenerale *>(item->data(0, kRoleCompetenceProf).value<void *>()))
                competences << c->Id;
        QList<TEleve *> eleves;
        if (rbEleve->isChecked()) {
            if (m_eleve)
                eleves << m_eleve;
        } else {
            // Takes every pupil row, checked or not. It is used by the class option alone, where
            // it goes to ElevesDesClasses with the checked classes.
            QList<TEleve *> listes;
            for (int i = 0; i < LstEleve->topLevelItemCount(); ++i)
                listes << static_cast<TEleve *>(
                    LstEleve->topLevelItem(i)->data(0, kRoleCompetenceProf).value<void *>());
            if (rbListeEleve->isChecked()) {
                for (const QTreeWidgetItem *item : CochesProf(LstEleve))
                    eleves << static_cast<TEleve *>(item->data(0, kRoleCompetenceProf).value<void *>());
            } else if (m_eleve && m_eleve->Ecole) {
                QList<TClasse *> classes;
                for (const QTreeWidgetItem *item : CochesProf(lstClasse))
                    classes << static_cast<TClasse *>(item->data(0, kRoleCompetenceProf).value<void *>());
                eleves = cpw::ElevesDesClasses(*m_eleve->Ecole, classes, listes);
            }
        }
        try {
            // One call per pupil, in list order. If the third of five fails, the first two have
            // been handled and the last two are not reached.
            for (TEleve *e : eleves)
                cpw::AssignToPupil(e, m_matiere->Id, competences, m_annee, m_periode);
        } catch (const Exception &e) {
            // The pupils given before the failure keep their rows.
            ShowError(e.Message());
            // Leaves the dialog open with its choices intact. Another Finish starts again from the
            // first pupil, not from the one that failed.
            return;
        }
    }
    accept();
}
