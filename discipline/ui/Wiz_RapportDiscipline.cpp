/*
 * Guides a teacher or another user through writing a behaviour report on a pupil, then saves it as
 * a discipline fact. The constructor builds the fixed pages; Init fills the lists and calls
 * checkboxEverywhere, which adds the pages of predefined facts and sets the page route. Saisie
 * gathers the entries into one record that feeds the final summary, the printed report and the
 * saved fact, so the three agree. The dialog is accepted only after a successful save, which
 * OuvreAssistantRapport reports to its caller.
 */
#include "discipline/ui/Wiz_RapportDiscipline.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/LargeurColonne.h"
#include "discipline/Class_Discipline.h"
#include "discipline/Classe_TypeSanction.h"
#include "discipline/ImpressionDiscipline.h"
#include "discipline/ui/RapportComportement.h"
#include "documents/ui/TRapportListe.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/school/Class_ProfesseursEffectifs.h"
#include "model/school/Class_User.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kRouteRapport = QStringLiteral("rapport");

// Returns the pointer it was given, with its own type, so a widget can be created, named and
// stored in its member in one expression.
template <class T> T *NommeWiz(T *w, const char *nom)
{
    w->setObjectName(QLatin1String(nom));
    return w;
}

} // namespace

// Creates the widgets and connections that do not depend on the pupil. The page route is not set
// here, so Init must run before the dialog is shown.
TWizRapportDiscipline::TWizRapportDiscipline(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WizRapportDiscipline"));
    setWindowTitle(QStringLiteral("Assistant de rédaction de rapport de comportement"));
    auto *racine = new QVBoxLayout(this);
    WizRappDisc = NommeWiz(new TWizardPages(this), "WizRappDisc");
    WizRappDisc->btnPrecedent->setText(QStringLiteral("< Précédent"));
    racine->addWidget(WizRappDisc);

    wpInfosPrelim = WizRappDisc->AddPage(
        QStringLiteral("wpInfosPrelim"),
        QStringLiteral("Informations préliminaires à la rédaction du rapport"), QString());
    auto *li = new QHBoxLayout(wpInfosPrelim);
    pix = NommeWiz(new QLabel(wpInfosPrelim), "pix");
    pix->setFixedSize(108, 144);
    pix->setScaledContents(true);
    pix->setFrameShape(QFrame::Box);
    li->addWidget(pix, 0, Qt::AlignTop);
    auto *fi = new QFormLayout;
    li->addLayout(fi, 1);
    lb_nom = NommeWiz(new QLabel(wpInfosPrelim), "lb_nom");
    lb_prenom = NommeWiz(new QLabel(wpInfosPrelim), "lb_prenom");
    lblClasse = NommeWiz(new QLabel(wpInfosPrelim), "lblClasse");
    QFont gras = lb_nom->font();
    gras.setBold(true);
    lb_nom->setFont(gras);
    fi->addRow(lb_nom);
    fi->addRow(lb_prenom);
    fi->addRow(lblClasse);
    lb_datePicker = NommeWiz(new QDateEdit(wpInfosPrelim), "lb_datePicker");
    lb_datePicker->setCalendarPopup(true);
    lb_datePicker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    fi->addRow(QStringLiteral("Date du fait:"), lb_datePicker);
    // Radio buttons exclude each other among those with the same parent. Giving each question its
    // own group box lets the user answer both independently. No button is checked at first, which
    // Saisie reports as -1.
    auto *groupeType = new QGroupBox(QStringLiteral("Type de fait:"), wpInfosPrelim);
    auto *lt = new QHBoxLayout(groupeType);
    rb_faitIsole = NommeWiz(new QRadioButton(QStringLiteral("Fait isolé"), groupeType), "rb_faitIsole");
    rb_faitRepete = NommeWiz(new QRadioButton(QStringLiteral("Faits répétés"), groupeType), "rb_faitRepete");
    lt->addWidget(rb_faitIsole);
    lt->addWidget(rb_faitRepete);
    fi->addRow(groupeType);
    auto *groupeRapport = new QGroupBox(QStringLiteral("Type de rapport:"), wpInfosPrelim);
    auto *lr = new QHBoxLayout(groupeRapport);
    rb_urgent = NommeWiz(new QRadioButton(QStringLiteral("Urgent"), groupeRapport), "rb_urgent");
    rb_nonUrgent = NommeWiz(new QRadioButton(QStringLiteral("Non urgent"), groupeRapport), "rb_nonUrgent");
    lr->addWidget(rb_urgent);
    lr->addWidget(rb_nonUrgent);
    fi->addRow(groupeRapport);
    cb_cours = NommeWiz(new QComboBox(wpInfosPrelim), "cb_cours");
    fi->addRow(QStringLiteral("Cours:"), cb_cours);
    ed_local = NommeWiz(new QLineEdit(wpInfosPrelim), "ed_local");
    fi->addRow(QStringLiteral("Local:"), ed_local);
    wpInfosPrelim->OnShow = [this](bool) { wpInfosPrelimShow(); };

    wmDescriptionSynth =
        WizRappDisc->AddPage(QStringLiteral("wmDescriptionSynth"),
                             QStringLiteral("Synthèse du rapport de comportement"), QString());
    auto *ld = new QVBoxLayout(wmDescriptionSynth);
    ld->addWidget(
        new QLabel(QStringLiteral("Description synthétique précise, détaillée et objective des faits :"),
                   wmDescriptionSynth));
    memo_descSynth = NommeWiz(new QPlainTextEdit(wmDescriptionSynth), "memo_descSynth");
    ld->addWidget(memo_descSynth, 2);
    ld->addWidget(new QLabel(QStringLiteral("Sanction proposée par le demandeur :"), wmDescriptionSynth));
    cb_sanctionProposee = NommeWiz(new QComboBox(wmDescriptionSynth), "cb_sanctionProposee");
    ld->addWidget(cb_sanctionProposee);
    ld->addWidget(new QLabel(QStringLiteral("Travail proposé par le demandeur :"), wmDescriptionSynth));
    memo_travailPropose = NommeWiz(new QPlainTextEdit(wmDescriptionSynth), "memo_travailPropose");
    ld->addWidget(memo_travailPropose, 1);
    wmDescriptionSynth->OnCanHide = [this](bool forward) { return wmDescriptionSynthCanHide(forward); };

    wmAnnexes = WizRappDisc->AddPage(
        QStringLiteral("wmAnnexes"),
        QStringLiteral("Description des annexes relatives au fait disciplinaire"), QString());
    auto *la = new QVBoxLayout(wmAnnexes);
    mem_annexes = NommeWiz(new QPlainTextEdit(wmAnnexes), "mem_annexes");
    la->addWidget(mem_annexes, 1);
    auto *ln = new QHBoxLayout;
    ln->addWidget(new QLabel(QStringLiteral("Nombre d'annexes :"), wmAnnexes));
    LieAColonne(ed_local, QStringLiteral("FAIT_DISCIPLINE"), QStringLiteral("LOCAL"));
    LieAColonne(memo_descSynth, QStringLiteral("FAIT_DISCIPLINE"), QStringLiteral("DESCRIPTION_SYNTHETIQUE"));
    LieAColonne(memo_travailPropose, QStringLiteral("FAIT_DISCIPLINE"), QStringLiteral("TRAVAIL_PROPOSE"));
    LieAColonne(mem_annexes, QStringLiteral("FAIT_DISCIPLINE"), QStringLiteral("ANNEXE"));
    ed_nbAnnexes = NommeWiz(new QLineEdit(QStringLiteral("0"), wmAnnexes), "ed_nbAnnexes");
    // Backspace, "." and digits only, as typed; the finish takes whole numbers.
    ed_nbAnnexes->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), ed_nbAnnexes));
    ed_nbAnnexes->setMaximumWidth(60);
    ud_annexes = NommeWiz(new QSpinBox(wmAnnexes), "ud_annexes");
    ud_annexes->setMinimum(0);
    ud_annexes->setMaximum(999);
    ln->addWidget(ed_nbAnnexes);
    ln->addWidget(ud_annexes);
    ln->addStretch();
    la->addLayout(ln);
    // Spin box and text field follow each other. This direction cannot loop, because setText from
    // code does not emit textEdited, the signal the other connection listens to.
    connect(ud_annexes, &QSpinBox::valueChanged, this,
            [this](int v) { ed_nbAnnexes->setText(QString::number(v)); });
    connect(ed_nbAnnexes, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int n = NombreAnnexes(t);
        if (n >= 0) {
            // Without the blocker, the spin box's own signal would write its number back over the
            // text being typed: a value above 999 would be cut to 999 in the field as well. The
            // text field is the one Saisie reads; the spin box only helps to fill it.
            const QSignalBlocker bloque(ud_annexes);
            ud_annexes->setValue(n);
        }
    });

    wmEndWizard = WizRappDisc->AddPage(QStringLiteral("wmEndWizard"), QStringLiteral("Fin de l'assistant"),
                                       QStringLiteral("Voici le rapport à transmettre au responsable : "));
    wmEndWizard->FinishVisible = true;
    wmEndWizard->NextEnabled = false;
    auto *le = new QVBoxLayout(wmEndWizard);
    re_resume = NommeWiz(new QTextEdit(wmEndWizard), "re_resume");
    re_resume->setReadOnly(true);
    le->addWidget(re_resume, 1);
    auto *lp = new QHBoxLayout;
    btnImprimerRapport = NommeWiz(new QPushButton(wmEndWizard), "btnImprimerRapport");
    btnImprimerRapport->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    FPUrlLabel2 = NommeWiz(
        new QLabel(QStringLiteral("<a href=\"#\">Imprimer le rapport de comportement</a>"), wmEndWizard),
        "FPUrlLabel2");
    lp->addWidget(btnImprimerRapport);
    lp->addWidget(FPUrlLabel2);
    lp->addStretch();
    le->addLayout(lp);
    // The summary is rebuilt at each display, so changes made after going back are included, and
    // it is scrolled to the top so that reading starts at the beginning.
    wmEndWizard->OnShow = [this](bool) {
        wmEndWizardCanShow();
        re_resume->verticalScrollBar()->setValue(0);
    };
    connect(btnImprimerRapport, &QPushButton::clicked, this, [this] { lbImprimerRapportClick(); });
    connect(FPUrlLabel2, &QLabel::linkActivated, this, [this] { lbImprimerRapportClick(); });

    // Finishing does not close the dialog by itself. WizRappDiscFinish calls accept() only once
    // the fact is saved, so a refusal leaves the entries on screen.
    WizRappDisc->OnFinish = [this] { WizRappDiscFinish(); };
    WizRappDisc->OnCancel = [this] { reject(); };
    resize(720, 560);
}

TWizRapportDiscipline::~TWizRapportDiscipline() = default;

// Sets the author, the pupil and the choices, and must be called before the dialog is shown. A
// professeurId above 0 makes the teacher the author; otherwise userCode does. Only one of the two
// is kept, and NomAuteur and WizRappDiscFinish repeat the same test on m_professeurId. A null
// pupil gives empty labels, and nothing can then be saved.
void TWizRapportDiscipline::Init(TEcole *ecole, int professeurId, TEleve *eleve, const QString &userCode)
{
    m_ecole = ecole;
    m_eleve = eleve;
    m_professeurId = professeurId;
    m_profsBulletin.reset();
    cb_cours->clear();
    // The blank first entry means "no course" and is the one selected at the end.
    cb_cours->addItem(QString());
    if (professeurId > 0) {
        m_userCode.clear();
        m_professeur =
            ecole && ecole->GetProfesseurs() ? ecole->GetProfesseurs()->FindById(professeurId) : nullptr;
        if (m_professeur && ecole) {
            // The teacher's courses come from one of two sources depending on BUL_GROUPE: the
            // groups the teacher is assigned to, or the subjects of the teacher's report-card
            // entry. Only their labels go into the list.
            if (GlobalParams.BUL_GROUPE) {
                QList<QPair<QString, TMatiere *>> sujets, parents;
                QList<QList<TEleve *>> eleves;
                ecole->GetProfesseursEffectifs()->GetMatieresProfesseur(sujets, eleves, m_professeur,
                                                                        parents);
                for (const auto &s : sujets)
                    cb_cours->addItem(s.first);
            } else {
                m_profsBulletin = std::make_unique<TProfsBulletin>(ecole, professeurId);
                if (TProfBulletin *entree = m_profsBulletin->FindByProfesseur(professeurId))
                    for (int i = 0; i < entree->GetNbMatieres(); ++i)
                        cb_cours->addItem(entree->GetMatiere(i)->LIBELLE_OFFICIEL);
            }
        }
    } else {
        m_professeur = nullptr;
        m_userCode = userCode;
        // A user who is not a teacher has no course to choose, so the list holds just the blank
        // entry and the report's course is empty.
        cb_cours->setEnabled(false);
    }
    cb_cours->setCurrentIndex(0);

    cb_sanctionProposee->clear();
    // This prompt occupies index 0 and is not a sanction; Saisie relies on that position to tell
    // "nothing chosen" from a real choice. The types after it come from the pupil's register, so
    // without one the prompt stands alone.
    cb_sanctionProposee->addItem(QStringLiteral("Choisissez une sanction..."));
    TRegistreDiscipline *reg = eleve ? eleve->GetRegistreDiscipline() : nullptr;
    if (reg && reg->TabTypeSanctions())
        for (int i = 0; i < reg->TabTypeSanctions()->Count(); ++i)
            cb_sanctionProposee->addItem(reg->TabTypeSanctions()->GetItem(i)->Libelle);
    cb_sanctionProposee->setCurrentIndex(0);

    // Must come before checkboxEverywhere, which reads m_faits to build the pages.
    m_faits = std::make_unique<TListeFaitsCommis>();
    checkboxEverywhere();

    lb_nom->setText(eleve ? eleve->GetNomMajuscule() : QString());
    lb_prenom->setText(eleve ? eleve->PRENOM : QString());
    lblClasse->setText(eleve && eleve->Classe ? eleve->Classe->GetLibelle() : QString());
    QImage photo;
    if (eleve && eleve->GetPhoto(photo))
        pix->setPixmap(QPixmap::fromImage(photo));
    else
        pix->clear();
}

// Makes one page per group of predefined facts, each with a bold heading and a scrolling list of
// check boxes, then sets the order of all the wizard's pages. The page, heading, scroll area and
// check box lists are refilled together, so the first three share the same index.
void TWizRapportDiscipline::checkboxEverywhere()
{
    // deleteLater puts the deletion off until the event loop runs, and the check boxes go with
    // their page. The lists are emptied right away so that nothing reads a widget about to
    // disappear.
    for (TWizardPage *p : wpDetailsFaits)
        p->deleteLater();
    wpDetailsFaits.clear();
    lblFamille.clear();
    sb_DetailFaits.clear();
    CasesFaits.clear();
    // The route is the order in which pages are walked through. With two groups of facts it reads:
    // preliminary data, wpDetailsFaits1, wpDetailsFaits2, description, annexes, end.
    QStringList route{wpInfosPrelim->Name};
    const QList<TPageFaitsCommis> pages = PagesFaitsCommis(*m_faits);
    for (int k = 0; k < pages.size(); ++k) {
        const QString n = QString::number(k + 1);
        TWizardPage *page = WizRappDisc->AddPage(QStringLiteral("wpDetailsFaits") + n,
                                                 QStringLiteral("Détail des faits"), QString());
        auto *lp = new QVBoxLayout(page);
        auto *famille = new QLabel(pages.at(k).Libelle, page);
        famille->setObjectName(QStringLiteral("lblFamille") + n);
        famille->setWordWrap(true);
        QFont gras = famille->font();
        gras.setBold(true);
        famille->setFont(gras);
        lp->addWidget(famille);
        auto *boite = new QScrollArea(page);
        boite->setObjectName(QStringLiteral("sb_DetailFaits") + n);
        // Created without a parent because setWidget below hands it to the scroll area, which then
        // owns it.
        auto *contenu = new QWidget;
        int nb = 0;
        for (const QString &libelle : pages.at(k).Faits) {
            auto *c = new QCheckBox(libelle, contenu);
            c->setToolTip(libelle);
            // Rows are 22 pixels apart and 20 high, so the third box (nb = 2) starts at 44 and
            // ends at 64. A label wider than the 519 pixels is cut, hence the tooltip with the
            // full text.
            c->setGeometry(20, 22 * nb, 519, 20);
            // One flat list across all the pages, in page order. checkBoxFinder walks it without
            // having to know which page a box belongs to.
            CasesFaits << c;
            ++nb;
        }
        // The boxes are placed by hand, without a layout, so this minimum size is what gives the
        // scroll area its extent. Ten facts give 22 * 10 + 4 = 224 pixels.
        contenu->setMinimumSize(560, 22 * nb + 4);
        boite->setWidget(contenu);
        lp->addWidget(boite, 1);
        wpDetailsFaits << page;
        lblFamille << famille;
        sb_DetailFaits << boite;
        route << page->Name;
    }
    route << wmDescriptionSynth->Name << wmAnnexes->Name << wmEndWizard->Name;
    WizRappDisc->AddRoute(kRouteRapport, route);
    WizRappDisc->SetRoute(kRouteRapport);
}

void TWizRapportDiscipline::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can receive a show event more than once, for instance when it is restored after
    // being minimised. The flag keeps those later events from sending the user back to the first
    // page.
    if (!m_montre)
        FormShow();
}

void TWizRapportDiscipline::FormShow()
{
    m_montre = true;
    WizRappDisc->ShowPage(wpInfosPrelim->Name, true);
}

void TWizRapportDiscipline::wpInfosPrelimShow()
{
    lb_datePicker->setDate(Clock::Now().ToDate());
}

// Returns the labels of the checked facts in page order. The label itself is the value carried
// into the report, so changing a box's text changes what is saved.
QStringList TWizRapportDiscipline::checkBoxFinder() const
{
    QStringList r;
    for (const QCheckBox *c : CasesFaits)
        if (c->isChecked())
            r << c->text();
    return r;
}

// Blocks the way forward when there is neither a checked fact nor a description; either one is
// enough. Going back is allowed in any case, so the user can return to the fact pages and check
// one.
bool TWizRapportDiscipline::wmDescriptionSynthCanHide(bool forward)
{
    if (forward && checkBoxFinder().isEmpty() && memo_descSynth->toPlainText().isEmpty()) {
        ShowWarning(QStringLiteral("Vous devez remplir la description des faits ou choisir au moins un fait "
                                   "prédéfini afin de valider votre rapport."));
        return false;
    }
    return true;
}

// Takes a snapshot of the fields and changes nothing, so it can be called at any point. Checking
// the values is left to RemplitFaitRapport when the report is finished.
TRapportSaisi TWizRapportDiscipline::Saisie() const
{
    TRapportSaisi r;
    if (m_eleve) {
        r.Nom = m_eleve->NOM;
        r.Prenom = m_eleve->PRENOM;
        r.Classe = m_eleve->Classe ? m_eleve->Classe->GetLibelle() : QString();
    }
    // Three states are kept: 1 for urgent, 0 for not urgent and -1 when neither button is checked.
    // Treating -1 as 0 would turn a missing answer into a choice. TypeFait works the same way,
    // with 1 for repeated facts and 0 for an isolated one.
    r.Urgence = rb_urgent->isChecked() ? 1 : rb_nonUrgent->isChecked() ? 0 : -1;
    r.TypeFait = rb_faitRepete->isChecked() ? 1 : rb_faitIsole->isChecked() ? 0 : -1;
    r.Cours = cb_cours->currentText();
    r.Local = ed_local->text();
    r.DateFait = TDateTime::FromDate(lb_datePicker->date());
    r.Faits = checkBoxFinder();
    r.Description = memo_descSynth->toPlainText();
    // Index 0 is the prompt, whose text must not end up in the report as a sanction. A cleared
    // list has index -1 and gives an empty string too.
    r.SanctionProposee =
        cb_sanctionProposee->currentIndex() > 0 ? cb_sanctionProposee->currentText() : QString();
    r.TravailPropose = memo_travailPropose->toPlainText();
    // Carried as typed text, not as a number, so that an invalid entry can still be recognised
    // when the report is finished.
    r.NbAnnexes = ed_nbAnnexes->text();
    r.Annexe = mem_annexes->toPlainText();
    return r;
}

void TWizRapportDiscipline::wmEndWizardCanShow()
{
    re_resume->setHtml(ResumeRapportHtml(Saisie()));
}

// For a teacher, titre selects the display name, used in print, over the full name, used in the
// saved fact. For another user it makes no difference: last name, space, first name. An author who
// cannot be found gives an empty string.
QString TWizRapportDiscipline::NomAuteur(bool titre) const
{
    if (m_professeurId > 0)
        return m_professeur ? (titre ? m_professeur->GetDisplayName() : m_professeur->GetFullName())
                            : QString();
    // The user found is only used while this local list is alive; the name is built as a new
    // string before the list goes.
    TAllUsers utilisateurs;
    const TQuioUser *u = utilisateurs.FindByCode(m_userCode);
    return u ? u->NOM + QLatin1Char(' ') + u->PRENOM : QString();
}

// Saves the report as a discipline fact in the pupil's register. Every refusal returns before
// accept(), so the wizard stays open with its entries and the user can correct them and finish
// again.
void TWizRapportDiscipline::WizRappDiscFinish()
{
    if (!m_eleve)
        return;
    // The id was given but no teacher matched it when Init ran. Saving would record a fact without
    // its author's name.
    if (m_professeurId > 0 && !m_professeur) {
        ShowWarning(QStringLiteral("Le professeur n'a pas été retrouvé dans l'année scolaire : le rapport ne "
                                   "peut pas être enregistré."));
        return;
    }
    auto fait = std::make_unique<TFaitDiscipline>();
    fait->EleveID = m_eleve->ELEVE_ID;
    QString message;
    // Nothing has reached the register yet: if the entries are refused, the reason is shown and
    // the unique_ptr frees the fact.
    if (!RemplitFaitRapport(*fait, Saisie(), Clock::Now(), message)) {
        ShowWarning(message);
        return;
    }
    // The fact carries the teacher's id or the user's code, following the choice made in Init.
    if (m_professeurId > 0)
        fait->ProfID = m_professeurId;
    else
        fait->CodeUser = m_userCode;
    fait->NomProfesseur = NomAuteur(false).trimmed();
    TRegistreDiscipline *reg = m_eleve->GetRegistreDiscipline();
    TFaitDiscipline *ajoute = nullptr;
    bool ok = false;
    try {
        // The register receives the raw pointer while the unique_ptr still owns the fact. If Add
        // throws, the fact is freed here; once it has returned, release() leaves the register as
        // the only owner. Releasing earlier would leak the fact on a throw, and not releasing
        // would free it twice.
        ajoute = reg->Add(fait.get());
        fait.release();
        ok = reg->Save();
    } catch (const Exception &e) {
        ShowWarning(e.Message());
    }
    if (!ok) {
        // A refused date added nothing; a failed save read the register
        // again, without the fact. The wizard stays open on its page.
        if (ajoute && reg->Items.contains(ajoute) && ajoute->Id <= 0)
            reg->Delete(ajoute);
        return;
    }
    m_faitEnregistre = ajoute->Id;
    accept();
}

// Prints from the current entries without saving anything, so the report can be printed before
// finishing, or without finishing at all. The author appears under the display name here.
void TWizRapportDiscipline::lbImprimerRapportClick()
{
    const TRapportSaisi r = Saisie();
    // A hidden tree that only carries the report's data. It is declared before rapport, so the
    // report is destroyed first and its tree outlives it.
    QTreeWidget arbre(this);
    arbre.setVisible(false);
    const int annee = m_ecole ? m_ecole->AnneeScolaire : 0;
    std::unique_ptr<TRapportListe> rapport =
        ConstruitRapportComportement(&arbre, r.Nom, DonneesRapportAssistant(r, NomAuteur(true)),
                                     VariablesRapportComportement(IdentiteEcoleRapport(), annee));
    rapport->ShowReport();
}

// Runs the wizard modally; Init comes first because it sets the route that the first display
// needs. True means that a fact was saved: cancelling gives false, even after printing.
bool OuvreAssistantRapport(QWidget *parent, TEcole *ecole, int professeurId, TEleve *eleve,
                           const QString &userCode)
{
    TWizRapportDiscipline wiz(parent);
    wiz.Init(ecole, professeurId, eleve, userCode);
    return ShowModal(wiz) == QDialog::Accepted;
}

// Adds the report button to the teacher module. The pupil, school and teacher are read from the
// main window at each click, so the command follows the current selection.
void InstallRapportDisciplineCommand()
{
    TModuleCommand c;
    c.Module = kModuleProfesseur;
    c.ObjectName = QStringLiteral("btnRapportDisciplinaire");
    c.Caption = QStringLiteral("Rapport disciplinaire");
    c.Action = [](TFrmMain &main) {
        if (!main.EleveSelectionne()) {
            ShowInfo(QStringLiteral("Veuillez sélectionner un élève au préalable."));
            return;
        }
        // The author is the teacher of the main window, so no user code is passed. The message
        // below goes to all windows only when a fact was saved; a cancelled wizard sends none.
        if (OuvreAssistantRapport(&main, main.Ecole(), main.ProfesseurId(), main.EleveSelectionne(),
                                  QString())) {
            TWindowMessage m(MSG_RAPPORT_COMPORTEMENT, 0, 0);
            SendToAllWindows(m);
        }
    };
    RegisterModuleCommand(std::move(c));
}
