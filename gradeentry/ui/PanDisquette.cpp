/*
 * Offers two tasks on a folder: creating a grade notebook for the chosen teacher, and recovering
 * grades from an existing one. The radio buttons enable one group at a time, and each group has
 * its folder line, start button and progress box. InitCarnet must first supply the school and the
 * teachers' combo box; cmbProf2 is a copy of that box, kept in step by index. Both tasks run
 * inside the click handler and report through Montre, which lets events run so that the window
 * stays alive.
 */
#include "gradeentry/ui/PanDisquette.h"

#include "core/base/Messages.h"
#include "gradeentry/CarnetNotes.h"
#include "model/evaluation/Class_ProfsBulletin.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One chooser shared by all panels, created on first use with the standard folder dialog. It is
// returned by reference so that SetChoixDossier can replace it.
TPanDisquette::TChoixDossier &ChoixDossierCarnet()
{
    static TPanDisquette::TChoixDossier choix = [](QWidget *parent, const QString &titre,
                                                   const QString &depart) {
        return QFileDialog::getExistingDirectory(parent, titre, depart);
    };
    return choix;
}

const QString kDossierDefaut = QStringLiteral("A:\\");

} // namespace

// Applies to every panel, open ones included. The chooser must be callable and return an empty
// string when the user gives up.
void TPanDisquette::SetChoixDossier(TChoixDossier choix)
{
    ChoixDossierCarnet() = std::move(choix);
}

// Builds a hidden progress box; the start handlers show it while they run. The returned structure
// only holds pointers, the widgets belonging to the parent. The name is also a prefix:
// "grpProgressionCreation" gives "grpProgressionCreationDetail" for the detail label.
TPanDisquette::TProgression TPanDisquette::CreeProgression(QWidget *parent, const QString &nom)
{
    TProgression p;
    p.Groupe = new QGroupBox(parent);
    p.Groupe->setObjectName(nom);
    auto *grille = new QGridLayout(p.Groupe);
    grille->addWidget(new QLabel(QStringLiteral("Progression:"), p.Groupe), 0, 0);
    p.Pourcentage = new QLabel(QStringLiteral("0 %"), p.Groupe);
    p.Pourcentage->setObjectName(nom + QStringLiteral("Pourcentage"));
    grille->addWidget(p.Pourcentage, 0, 1, Qt::AlignRight);
    p.Detail = new QLabel(p.Groupe);
    p.Detail->setObjectName(nom + QStringLiteral("Detail"));
    grille->addWidget(p.Detail, 1, 0, 1, 2);
    p.Barre = new QProgressBar(p.Groupe);
    p.Barre->setRange(0, 100);
    p.Barre->setTextVisible(false);
    grille->addWidget(p.Barre, 2, 0, 1, 2);
    p.Groupe->hide();
    return p;
}

// Builds both groups, connects them and starts on creation. The two radio buttons share this
// widget as parent, which makes Qt treat them as exclusive.
TPanDisquette::TPanDisquette(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanDisquette"));
    auto *colonne = new QVBoxLayout(this);

    // Creates one folder line and hands its widgets back through the reference parameters, which
    // are bound to members. The caller must add the returned layout to its group.
    const auto ligneDossier = [](QWidget *groupe, QLineEdit *&edit, QToolButton *&bouton,
                                 const QString &nomEdit, const QString &nomBouton) -> QHBoxLayout * {
        auto *ligne = new QHBoxLayout;
        edit = new QLineEdit(kDossierDefaut, groupe);
        edit->setObjectName(nomEdit);
        // Read-only, so the path changes only through the folder button, and ChoisitDossier's
        // closing separator cannot be typed away.
        edit->setReadOnly(true);
        bouton = new QToolButton(groupe);
        bouton->setObjectName(nomBouton);
        bouton->setText(QStringLiteral("..."));
        ligne->addWidget(edit, 1);
        ligne->addWidget(bouton);
        return ligne;
    };

    rbCreer = new QRadioButton(QStringLiteral("Créer un carnet de notes"), this);
    rbCreer->setObjectName(QStringLiteral("rbCreer"));
    colonne->addWidget(rbCreer);
    m_groupeCreer = new QGroupBox(this);
    m_groupeCreer->setObjectName(QStringLiteral("grpCreer"));
    auto *creer = new QVBoxLayout(m_groupeCreer);
    creer->addWidget(new QLabel(QStringLiteral("1. Selection du professeur:"), m_groupeCreer));
    cmbProf2 = new QComboBox(m_groupeCreer);
    cmbProf2->setObjectName(QStringLiteral("cmbProf2"));
    creer->addWidget(cmbProf2);
    creer->addWidget(new QLabel(QStringLiteral("2. Selection de la destination:"), m_groupeCreer));
    creer->addLayout(ligneDossier(m_groupeCreer, edTargetSave, SpeedButton2, QStringLiteral("edTargetSave"),
                                  QStringLiteral("SpeedButton2")));
    SpeedButton2->setToolTip(QStringLiteral("Selection d'un répertoire de photos"));
    Button2 = new QPushButton(QStringLiteral("3. Démarrer la création"), m_groupeCreer);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setDefault(true);
    creer->addWidget(Button2);
    m_progressionCreer = CreeProgression(m_groupeCreer, QStringLiteral("grpProgressionCreation"));
    creer->addWidget(m_progressionCreer.Groupe);
    colonne->addWidget(m_groupeCreer);

    rbRecuperer = new QRadioButton(QStringLiteral("Récupérer les notes à partir carnet existant"), this);
    rbRecuperer->setObjectName(QStringLiteral("rbRecuperer"));
    colonne->addWidget(rbRecuperer);
    m_groupeRecuperer = new QGroupBox(this);
    m_groupeRecuperer->setObjectName(QStringLiteral("grpRecuperer"));
    auto *recuperer = new QVBoxLayout(m_groupeRecuperer);
    recuperer->addWidget(new QLabel(QStringLiteral("1. Déverouiller les périodes des bulletins concernés."),
                                    m_groupeRecuperer));
    recuperer->addWidget(new QLabel(QStringLiteral("2. Selection de la source:"), m_groupeRecuperer));
    recuperer->addLayout(ligneDossier(m_groupeRecuperer, edTargetLoad, SpeedButton1,
                                      QStringLiteral("edTargetLoad"), QStringLiteral("SpeedButton1")));
    Button4 = new QPushButton(QStringLiteral("3. Démarrer la récupération"), m_groupeRecuperer);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button4->setDefault(true);
    recuperer->addWidget(Button4);
    m_progressionRecuperer = CreeProgression(m_groupeRecuperer, QStringLiteral("grpProgressionRecuperation"));
    recuperer->addWidget(m_progressionRecuperer.Groupe);
    colonne->addWidget(m_groupeRecuperer);
    colonne->addStretch(1);

    // The older panels' hidden buttons run the same handlers.
    const auto cache = [this](const QString &texte, void (TPanDisquette::*slot)()) {
        auto *b = new QPushButton(texte, this);
        b->hide();
        connect(b, &QPushButton::clicked, this, slot);
    };
    cache(QStringLiteral("Créer le carnet de notes"), &TPanDisquette::Button2Click);
    cache(QStringLiteral("Creer Disk"), &TPanDisquette::Button2Click);
    cache(QStringLiteral("Récupérer le carnet de notes"), &TPanDisquette::Button4Click);

    // clicked comes only from the user: setChecked does not send it. Code that checks a radio
    // button must therefore call the matching handler itself, as is done below and in InitCarnet.
    connect(rbCreer, &QRadioButton::clicked, this, &TPanDisquette::rbCreerClick);
    connect(rbRecuperer, &QRadioButton::clicked, this, &TPanDisquette::rbRecupererClick);
    // activated is likewise sent only for a user's choice, so filling cmbProf2 in InitCarnet does
    // not run cmbProf2Click.
    connect(cmbProf2, &QComboBox::activated, this, &TPanDisquette::cmbProf2Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TPanDisquette::SpeedButton2Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TPanDisquette::SpeedButton1Click);
    connect(Button2, &QPushButton::clicked, this, &TPanDisquette::Button2Click);
    connect(Button4, &QPushButton::clicked, this, &TPanDisquette::Button4Click);

    rbCreer->setChecked(true);
    rbCreerClick();
}

// Copies the texts and data of the given combo box, which stays in use afterwards and must outlive
// this panel's use of it. The copy does not follow later changes, so call this again when the
// teachers' list changes. A null combo box leaves the list empty, and the form goes back to
// creation each time.
void TPanDisquette::InitCarnet(TEcole *ecole, QComboBox *cmbProf)
{
    m_ecole = ecole;
    m_cmbProf = cmbProf;
    cmbProf2->clear();
    if (cmbProf) {
        // Same entries in the same order: cmbProf2Click passes on nothing but the index.
        for (int i = 0; i < cmbProf->count(); ++i)
            cmbProf2->addItem(cmbProf->itemText(i), cmbProf->itemData(i));
        cmbProf2->setCurrentIndex(cmbProf->currentIndex());
    }
    rbCreer->setChecked(true);
    rbCreerClick();
}

// Disabling the radio button does not uncheck it. If recovery was the current choice, the form has
// to be switched back to creation here, or the recovery group would stay enabled.
void TPanDisquette::SetRecuperationPermise(bool permise)
{
    m_recuperationPermise = permise;
    rbRecuperer->setEnabled(permise);
    if (!permise && rbRecuperer->isChecked()) {
        rbCreer->setChecked(true);
        rbCreerClick();
    }
}

// Disabling a group also disables everything inside it, its folder and start buttons included.
void TPanDisquette::rbCreerClick()
{
    m_groupeCreer->setEnabled(true);
    m_groupeRecuperer->setEnabled(false);
}

void TPanDisquette::rbRecupererClick()
{
    if (!m_recuperationPermise)
        return;
    m_groupeCreer->setEnabled(false);
    m_groupeRecuperer->setEnabled(true);
}

// The original combo box is moved before the signal goes out, so a receiver that reads it already
// finds the new teacher.
void TPanDisquette::cmbProf2Click()
{
    if (!m_cmbProf)
        return;
    m_cmbProf->setCurrentIndex(cmbProf2->currentIndex());
    Q_EMIT ProfesseurChoisi(cmbProf2->currentIndex());
}

// Gives a folder path that ends with a separator: "C:/Notes" becomes "C:/Notes/", while "A:\" is
// kept as it is.
QString TPanDisquette::ChoisitDossier(const QString &titre, const QString &depart)
{
    QString dossier = ChoixDossierCarnet()(this, titre, depart);
    // Tested before the separator is added; otherwise giving up would return "/", and the callers
    // would take it for a chosen folder.
    if (dossier.isEmpty())
        return {};
    if (!dossier.endsWith(QLatin1Char('/')) && !dossier.endsWith(QLatin1Char('\\')))
        dossier += QLatin1Char('/');
    return dossier;
}

// The dialog starts from the folder shown, and that folder stays when the user gives up.
void TPanDisquette::SpeedButton2Click()
{
    const QString dossier = ChoisitDossier(
        QStringLiteral("Veuillez sélectionner la destination du carnet de note"), edTargetSave->text());
    if (!dossier.isEmpty())
        edTargetSave->setText(dossier);
}

void TPanDisquette::SpeedButton1Click()
{
    const QString dossier = ChoisitDossier(
        QStringLiteral("Veuillez sélectionner la source du carnet de note"), edTargetLoad->text());
    if (!dossier.isEmpty())
        edTargetLoad->setText(dossier);
}

// Called by both tasks at each step. It ends by running pending events, which repaints the box but
// also lets clicks through; the start handlers hide their own button during the run, so it cannot
// be clicked a second time.
void TPanDisquette::Montre(TProgression &p, int position, int maximum, const QString &detail)
{
    // The maximum is at least 1, because a range of 0 to 0 would turn the bar into a busy
    // indicator.
    p.Barre->setRange(0, std::max(maximum, 1));
    p.Barre->setValue(std::min(position, p.Barre->maximum()));
    // Multiplies before dividing, since both are integers: 3 of 8 gives 300 / 8 = 37, whereas 3 /
    // 8 first would give 0. With no steps the percentage stays at 0.
    const int pourcent = maximum > 0 ? position * 100 / maximum : 0;
    p.Pourcentage->setText(QStringLiteral("%1 %").arg(pourcent));
    p.Detail->setText(detail);
    QCoreApplication::processEvents();
}

void TPanDisquette::Button2Click()
{
    // Index 0 counts as no teacher, like -1 for no selection. The teacher is read from the
    // original combo box, whose data must hold a TProfBulletin stored as void *.
    auto *professeur = m_cmbProf && m_cmbProf->currentIndex() > 0
                           ? static_cast<TProfBulletin *>(m_cmbProf->currentData().value<void *>())
                           : nullptr;
    if (!professeur) {
        ShowInfo(QStringLiteral("Veuillez choisir un professeur dans la liste."));
        return;
    }
    const QString dossier = edTargetSave->text();
    // The trimmed text serves only for this test; the path is passed on as shown.
    if (dossier.trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("Veuillez choisir une destination."));
        return;
    }
    Button2->hide();
    m_progressionCreer.Groupe->show();
    // An empty string means success, which shows no message of its own: the progress box simply
    // goes away.
    const QString erreur =
        CreeCarnetNotes(professeur, dossier, [this](int position, int maximum, const QString &nom) {
            Montre(m_progressionCreer, position, maximum, nom);
        });
    Button2->show();
    // The form is put back before the message, so the user does not read the error over a progress
    // box that has stopped.
    m_progressionCreer.Groupe->hide();
    if (!erreur.isEmpty())
        ShowError(erreur);
}

// Recovers grades for the whole school object and needs no chosen teacher. An empty source is
// reported, while a missing school ends the click without a message.
void TPanDisquette::Button4Click()
{
    const QString dossier = edTargetLoad->text();
    if (dossier.trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("Veuillez choisir une source."));
        return;
    }
    if (!m_ecole)
        return;
    Button4->hide();
    m_progressionRecuperer.Groupe->show();
    const TRecuperationCarnet r =
        RecupereCarnetNotes(*m_ecole, dossier, [this](int position, int maximum, const QString &nom) {
            Montre(m_progressionRecuperer, position, maximum, nom);
        });
    Button4->show();
    m_progressionRecuperer.Groupe->hide();
    // On error neither the signal nor the summary follows, even if Appliques is above 0.
    if (!r.Erreur.isEmpty()) {
        ShowError(r.Erreur);
        return;
    }
    // Receivers are told only when at least one grade was applied, and before the summary is
    // shown. The summary appears in both cases, so a run that applied nothing still gets an
    // answer.
    if (r.Appliques > 0)
        Q_EMIT CotesRecuperees();
    ShowInfo(r.Bilan());
}
