/*
 * Lets the user choose the person and the module a bank line goes to, and refuses to close on an
 * incomplete choice. Showing the dialog runs FormShow, which fills the module list and both person
 * lists; the radio handlers then open one person list while emptying and locking the other. The
 * getters keep no result of their own: they read the radios and lists at the moment of the call,
 * so a caller can ask them after the dialog has closed. Both buttons end in done, where
 * FormCloseQuery can keep the dialog open.
 */
#include "fees/ui/Frm_ChangementMouvement.h"

#include "core/base/Messages.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

namespace {

void TrieChoixChangement(QList<TChoixPersonne> &liste)
{
    // The comparison ignores case, and the stable sort keeps entries with equal labels in the
    // order in which they were collected.
    std::stable_sort(liste.begin(), liste.end(), [](const TChoixPersonne &a, const TChoixPersonne &b) {
        return a.Libelle.compare(b.Libelle, Qt::CaseInsensitive) < 0;
    });
}

QComboBox *ListeCherchable(QWidget *parent, const char *nom)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(nom));
    // Must come before the completer calls: QComboBox has a completer only once it is editable,
    // and completer() would return null here.
    combo->setEditable(true);
    // Typed text never becomes a new entry, which would have no identifier behind it.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    combo->completer()->setCompletionMode(QCompleter::InlineCompletion);
    return combo;
}

// The identifier of the entry whose text is typed exactly, else 0.
int IdChoisi(const QComboBox *combo)
{
    // A locked list counts as no choice, whatever text it still shows.
    if (!combo->isEnabled())
        return 0;
    // MatchFixedString compares the whole text without regard to case. With an entry "Abc Def" of
    // identifier 12, typing "abc def" gives 12, while "Abc" alone finds nothing and gives 0.
    const int i = combo->findText(combo->currentText(), Qt::MatchFixedString);
    return i >= 0 ? combo->itemData(i).toInt() : 0;
}

void VideListe(QComboBox *combo)
{
    combo->setCurrentIndex(-1);
    combo->clearEditText();
}

} // namespace

QList<TChoixPersonne> ListeElevesBancaire(TEcole &ecole)
{
    QList<TChoixPersonne> liste;
    QSet<int> vus;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        const TClasse *classe = ecole.GetClasse(c);
        if (!classe)
            continue;
        for (int e = 0; e < classe->NbEleves(); ++e) {
            TEleve *eleve = classe->GetEleve(e);
            // A pupil enrolled in several classes is listed once, at the first class met; vus
            // remembers the identifiers already taken.
            if (!eleve || vus.contains(eleve->ELEVE_ID))
                continue;
            vus.insert(eleve->ELEVE_ID);
            QString libelle = eleve->GetNomPrenom();
            if (!eleve->DATE_SORTIE.IsZero())
                libelle += QStringLiteral(" (radié)");
            liste.append({libelle, eleve->ELEVE_ID});
        }
    }
    TrieChoixChangement(liste);
    return liste;
}

QList<TChoixPersonne> ListePersonnelBancaire(TEcole &ecole)
{
    QList<TChoixPersonne> liste;
    TPersonnels *personnels = ecole.GetPersonnels();
    // Without a staff collection the loop does not start and the list comes back empty.
    for (int i = 0; personnels && i < personnels->Count(); ++i) {
        const TPersonnel *p = personnels->GetItem(i);
        QString libelle = p->Nom + QLatin1Char(' ') + p->Prenom;
        if (p->Archiver)
            libelle += QStringLiteral(" (archivé)");
        liste.append({libelle, p->Id});
    }
    TrieChoixChangement(liste);
    return liste;
}

TFrmChangementMouvement::TFrmChangementMouvement(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmChangementMouvement"));
    setWindowTitle(QStringLiteral("Mouvement bancaire"));
    auto *layout = new QVBoxLayout(this);
    auto *titre = new QLabel(QStringLiteral("Réattribution d'un mouvement bancaire"), this);
    titre->setObjectName(QStringLiteral("lblTitre"));
    layout->addWidget(titre);

    rbMemeEleve = new QRadioButton(QStringLiteral("Le même élève dans l'année en cours"), this);
    rbMemeEleve->setObjectName(QStringLiteral("rbMemeEleve"));
    rbAutreEleve = new QRadioButton(QStringLiteral("Une autre personne dans l'année en cours :"), this);
    rbAutreEleve->setObjectName(QStringLiteral("rbAutreEleve"));
    layout->addWidget(rbMemeEleve);
    layout->addWidget(rbAutreEleve);

    pnlPersonne = new QWidget(this);
    pnlPersonne->setObjectName(QStringLiteral("pnlPersonne"));
    auto *personne = new QVBoxLayout(pnlPersonne);
    // The two person radios are a group of their own, apart from the first two.
    auto *groupe = new QWidget(pnlPersonne);
    auto *radios = new QVBoxLayout(groupe);
    radios->setContentsMargins(0, 0, 0, 0);
    rbEleve = new QRadioButton(QStringLiteral("Pour l'élève suivant :"), groupe);
    rbEleve->setObjectName(QStringLiteral("rbEleve"));
    cmbListeEleve = ListeCherchable(groupe, "cmbListeEleve");
    rbPersonnel = new QRadioButton(QStringLiteral("Pour le membre du personnel :"), groupe);
    rbPersonnel->setObjectName(QStringLiteral("rbPersonnel"));
    cmbPersonnel = ListeCherchable(groupe, "cmbPersonnel");
    radios->addWidget(rbEleve);
    radios->addWidget(cmbListeEleve);
    radios->addWidget(rbPersonnel);
    radios->addWidget(cmbPersonnel);
    personne->addWidget(groupe);
    layout->addWidget(pnlPersonne);

    cmbModule = new QComboBox(this);
    cmbModule->setObjectName(QStringLiteral("cmbModule"));
    layout->addWidget(cmbModule);

    auto *boutons = new QHBoxLayout;
    bntValider = new QPushButton(QStringLiteral("Valider"), this);
    bntValider->setObjectName(QStringLiteral("bntValider"));
    PNGButton1 = new QPushButton(QStringLiteral("Annuler"), this);
    PNGButton1->setObjectName(QStringLiteral("PNGButton1"));
    boutons->addStretch();
    boutons->addWidget(bntValider);
    boutons->addWidget(PNGButton1);
    layout->addLayout(boutons);

    connect(rbMemeEleve, &QRadioButton::clicked, this, &TFrmChangementMouvement::rbMemeEleveClick);
    connect(rbAutreEleve, &QRadioButton::clicked, this, &TFrmChangementMouvement::rbAutreEleveClick);
    connect(rbEleve, &QRadioButton::clicked, this, &TFrmChangementMouvement::rbEleveClick);
    connect(rbPersonnel, &QRadioButton::clicked, this, &TFrmChangementMouvement::rbPersonnelClick);
    connect(cmbModule, &QComboBox::currentIndexChanged, this, &TFrmChangementMouvement::cmbModuleChange);
    connect(bntValider, &QPushButton::clicked, this, &TFrmChangementMouvement::bntValiderClick);
    connect(PNGButton1, &QPushButton::clicked, this, &TFrmChangementMouvement::PNGButton1Click);

    // setChecked does not emit clicked, so rbMemeEleveClick does not run here and the person panel
    // has to be hidden by hand.
    rbMemeEleve->setChecked(true);
    pnlPersonne->setVisible(false);
}

void TFrmChangementMouvement::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

// Copies and sorts both lists. The flag is set even when they are empty, so FormShow will not
// replace them with the year's.
void TFrmChangementMouvement::SetPersonnes(const QList<TChoixPersonne> &eleves,
                                           const QList<TChoixPersonne> &personnel)
{
    m_eleves = eleves;
    m_personnel = personnel;
    TrieChoixChangement(m_eleves);
    TrieChoixChangement(m_personnel);
    m_listesDonnees = true;
}

void TFrmChangementMouvement::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Empties the selection at the end because QComboBox selects the first entry added to an empty
// list, which would pass for a choice by the user.
void TFrmChangementMouvement::RemplitListe(QComboBox *combo, QList<TChoixPersonne> liste)
{
    combo->clear();
    for (const TChoixPersonne &c : liste)
        combo->addItem(c.Libelle, c.Id);
    VideListe(combo);
}

// Runs at each show, so a reused dialog starts again with no module and no person. Unless lists
// were given, the year's are read anew.
void TFrmChangementMouvement::FormShow()
{
    // The position in this list is the module number that Module() returns: 0 is the prompt, 1
    // fees, 2 meals. Childcare is appended last and so gets 3; inserting an entry before it would
    // shift the numbers.
    cmbModule->clear();
    cmbModule->addItems({QStringLiteral("Veuillez sélectionner un module"), QStringLiteral("Module frais"),
                         QStringLiteral("Module repas")});
    if (m_garderie)
        cmbModule->addItem(QStringLiteral("Module garderie"));
    cmbModule->setCurrentIndex(0);
    if (!m_listesDonnees && m_ecole) {
        m_eleves = ListeElevesBancaire(*m_ecole);
        m_personnel = ListePersonnelBancaire(*m_ecole);
    }
    RemplitListe(cmbListeEleve, m_eleves);
    RemplitListe(cmbPersonnel, m_personnel);
}

void TFrmChangementMouvement::rbMemeEleveClick()
{
    rbMemeEleve->setChecked(true);
    pnlPersonne->setVisible(false);
    cmbModule->setEnabled(true);
}

// Both lists stay locked until one of the two person radios is clicked, and a locked list yields
// identifier 0.
void TFrmChangementMouvement::rbAutreEleveClick()
{
    rbAutreEleve->setChecked(true);
    pnlPersonne->setVisible(true);
    cmbModule->setEnabled(true);
    cmbListeEleve->setEnabled(false);
    cmbPersonnel->setEnabled(false);
}

void TFrmChangementMouvement::rbEleveClick()
{
    rbEleve->setChecked(true);
    cmbListeEleve->setEnabled(true);
    VideListe(cmbPersonnel);
    cmbPersonnel->setEnabled(false);
    cmbModule->setEnabled(true);
}

// For a staff member the module is forced to entry 2, "Module repas", and locked. The three other
// radio handlers unlock it but leave the 2 selected.
void TFrmChangementMouvement::rbPersonnelClick()
{
    rbPersonnel->setChecked(true);
    cmbPersonnel->setEnabled(true);
    VideListe(cmbListeEleve);
    cmbListeEleve->setEnabled(false);
    cmbModule->setCurrentIndex(2);
    cmbModule->setEnabled(false);
}

// Tests the second radio, so a state with neither radio checked also counts as the same pupil.
bool TFrmChangementMouvement::MemeEleve() const
{
    return !rbAutreEleve->isChecked();
}

bool TFrmChangementMouvement::PourPersonnel() const
{
    return !MemeEleve() && rbPersonnel->isChecked();
}

int TFrmChangementMouvement::Module() const
{
    // currentIndex() is -1 for an empty list, as before the first show; this turns it into 0, no
    // module.
    return std::max(0, cmbModule->currentIndex());
}

// Returns 0 for the same pupil too, so a caller must test MemeEleve() before reading 0 as a
// missing choice.
int TFrmChangementMouvement::EleveId() const
{
    return MemeEleve() || PourPersonnel() ? 0 : IdChoisi(cmbListeEleve);
}

int TFrmChangementMouvement::PersonnelId() const
{
    return PourPersonnel() ? IdChoisi(cmbPersonnel) : 0;
}

// Checks the module first, then the person. With module 1, another person and no name typed, the
// first test passes and the pupil warning is returned.
QString TFrmChangementMouvement::FormCloseQuery() const
{
    if (Module() == 0)
        return QStringLiteral("Vous n'avez pas sélectionné de module.");
    if (MemeEleve())
        return {};
    // Another person without either radio chosen asks for a pupil.
    if (PourPersonnel())
        return PersonnelId() == 0 ? QStringLiteral("Vous n'avez pas sélectionné de membre du personnel")
                                  : QString();
    return EleveId() == 0 ? QStringLiteral("Vous n'avez pas sélectionné d'élève") : QString();
}

// QDialog sends acceptance, rejection and the close box through done, so the check here covers
// every way of accepting. Rejection skips it, and a refused acceptance returns before the base
// call, leaving the dialog open.
void TFrmChangementMouvement::done(int r)
{
    if (r == QDialog::Accepted) {
        if (const QString refus = FormCloseQuery(); !refus.isEmpty()) {
            ShowWarning(refus);
            return;
        }
    }
    QDialog::done(r);
}

void TFrmChangementMouvement::bntValiderClick()
{
    done(QDialog::Accepted);
}

void TFrmChangementMouvement::PNGButton1Click()
{
    done(QDialog::Rejected);
}
