/*
 * Lists the teachers beside a detail form, and adds, changes, archives, deletes, imports or
 * reactivates them. Each row carries its TProfesseur pointer in an item role, so Courant and
 * LigneDe go from row to teacher and back whatever the sort order. A click copies the teacher into
 * the form, and DetailVers copies the form back on "Ajout" or "Modification". New teachers, typed
 * or imported, go through Ajoute, which hands those the list refuses to m_retires. Adding,
 * modifying and deleting end with no current row and an empty form.
 */
#include "organisation/ui/Attribution_Professeurs.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/LargeurColonne.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/TeacherUserCode.h"
#include "organisation/AttributionEtat.h"
#include "organisation/AttributionProfesseurs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The teacher is stored as a void pointer and must be read back as exactly that type;
// value<TProfesseur *>() would not find it.
constexpr int kPageProfesseursRole = Qt::UserRole;
constexpr int kPageProfesseursImageRole = Qt::UserRole + 1;

const QString kPageProfesseursDoublon =
    QStringLiteral("Un professeur avec un nom identique existe déjà dans le système.\r\n"
                   "Souhaitez-vous vous créer un nouveau professeur ?");

QString PageProfesseursTexte(const TProfesseur *p)
{
    return p->NOM + QLatin1Char(' ') + p->PRENOM;
}

TPageProfesseurs::Image PageProfesseursImage(const TProfesseur *p)
{
    // Archived wins over the password state: an archived teacher with a password still gets the
    // archive image. A password made only of spaces counts as none.
    if (p->OBSOLETE)
        return TPageProfesseurs::ImageArchive;
    return p->MOT_PASSE.trimmed().isEmpty() ? TPageProfesseurs::ImageSansMotPasse : TPageProfesseurs::ImageMotPasse;
}

} // namespace

TPageProfesseurs::TPageProfesseurs(TAttributionEtat &etat, QWidget *parent) : QWidget(parent), m_etat(etat)
{
    setObjectName(QStringLiteral("wpProfesseurs"));
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };

    grdProfs = new QListWidget(this);
    named(grdProfs, "grdProfs");
    // Rows are placed by their text, so a row number says nothing about the position in
    // m_etat.Professeurs. Changing a row's text can also move it.
    grdProfs->setSortingEnabled(true);
    grdProfs->setContextMenuPolicy(Qt::CustomContextMenu);
    cbProfArchive = new QCheckBox(QStringLiteral("Afficher les professeurs archivés"), this);
    named(cbProfArchive, "cbProfArchive");

    cmbTitre = new QComboBox(this);
    named(cmbTitre, "cmbTitre");
    // The position is the title code: SetCodeTitre receives the index and grdProfsClick uses
    // CODE_TITRE as the index. Here 0 is no title, 1 "Monsieur" and 2 "Madame", so new titles
    // belong at the end.
    cmbTitre->addItems({QString(), QStringLiteral("Monsieur"), QStringLiteral("Madame"), QStringLiteral("Mademoiselle")});
    edtNom = new QLineEdit(this);
    named(edtNom, "edtNom");
    LieAColonne(edtNom, QStringLiteral("PROFESSEUR"), QStringLiteral("NOM"));
    edtPrenom = new QLineEdit(this);
    named(edtPrenom, "edtPrenom");
    LieAColonne(edtPrenom, QStringLiteral("PROFESSEUR"), QStringLiteral("PRENOM"));
    edtMotPasse = new QLineEdit(this);
    named(edtMotPasse, "edtMotPasse");
    // Stored enciphered, longer than typed; the access sheets print it.
    LieAColonne(edtMotPasse, QStringLiteral("PROFESSEUR"), QStringLiteral("MOT_PASSE"), 20);
    edtMotPasse->setEchoMode(QLineEdit::Password);
    btnVoirMotPasse = new QToolButton(this);
    named(btnVoirMotPasse, "btnVoirMotPasse");
    btnVoirMotPasse->setText(QStringLiteral("Afficher"));
    btnVoirMotPasse->setToolTip(QStringLiteral("Afficher ou masquer le mot de passe"));
    btnVoirMotPasse->setCheckable(true);
    btnPasswordProf = new QPushButton(QStringLiteral("Générer un mot de passe"), this);
    named(btnPasswordProf, "btnPasswordProf");
    cbFondamental = new QCheckBox(QStringLiteral("Fondamental"), this);
    named(cbFondamental, "cbFondamental");

    grpLumeval = new QGroupBox(QStringLiteral("Lumeval"), this);
    named(grpLumeval, "grpLumeval");
    edtPseudo = new QLineEdit(grpLumeval);
    named(edtPseudo, "edtPseudo");
    // The pseudo is only displayed. DetailVers does not read it; CODE_LOGIN is computed in Ajoute
    // and Button2Click.
    edtPseudo->setReadOnly(true);
    auto *lumeval = new QFormLayout(grpLumeval);
    lumeval->addRow(QStringLiteral("Pseudo :"), edtPseudo);

    btnNouveau = new QPushButton(QStringLiteral("Nouveau"), this);
    named(btnNouveau, "btnNouveau");
    btnAjourProf = new QPushButton(QStringLiteral("Ajout"), this);
    named(btnAjourProf, "btnAjourProf");
    Button2 = new QPushButton(QStringLiteral("Modification"), this);
    named(Button2, "Button2");
    Button3 = new QPushButton(QStringLiteral("Supression"), this);
    named(Button3, "Button3");
    btnImportProfs = new QPushButton(QStringLiteral("Importer"), this);
    named(btnImportProfs, "btnImportProfs");

    mnuProf = new QMenu(this);
    mnuProf->setObjectName(QStringLiteral("mnuProf"));
    mnuReactiverProf = mnuProf->addAction(QStringLiteral("Réactiver le professeur"));
    mnuReactiverProf->setObjectName(QStringLiteral("mnuReactiverProf"));

    auto *gauche = new QVBoxLayout;
    gauche->addWidget(grdProfs);
    gauche->addWidget(cbProfArchive);
    auto *motPasse = new QHBoxLayout;
    motPasse->addWidget(edtMotPasse);
    motPasse->addWidget(btnVoirMotPasse);
    motPasse->addWidget(btnPasswordProf);
    auto *detail = new QFormLayout;
    detail->addRow(QStringLiteral("Titre:"), cmbTitre);
    detail->addRow(QStringLiteral("Nom:"), edtNom);
    detail->addRow(QStringLiteral("Prénom:"), edtPrenom);
    detail->addRow(QStringLiteral("Mot de passe:"), motPasse);
    detail->addRow(QString(), cbFondamental);
    auto *boutons = new QHBoxLayout;
    for (QPushButton *b : {btnNouveau, btnAjourProf, Button2, Button3, btnImportProfs})
        boutons->addWidget(b);
    auto *droite = new QVBoxLayout;
    droite->addLayout(detail);
    droite->addWidget(grpLumeval);
    droite->addLayout(boutons);
    droite->addStretch();
    auto *page = new QHBoxLayout(this);
    page->addLayout(gauche, 1);
    page->addLayout(droite, 1);

    // itemClicked comes from the user only. Selecting a row from code, as Ajoute does, therefore
    // does not overwrite the form.
    connect(grdProfs, &QListWidget::itemClicked, this, &TPageProfesseurs::grdProfsClick);
    connect(grdProfs, &QListWidget::customContextMenuRequested, this, &TPageProfesseurs::mnuProfPopup);
    connect(cbProfArchive, &QCheckBox::clicked, this, &TPageProfesseurs::cbProfArchiveClick);
    connect(btnVoirMotPasse, &QToolButton::toggled, this, [this](bool voir) {
        edtMotPasse->setEchoMode(voir ? QLineEdit::Normal : QLineEdit::Password);
        btnVoirMotPasse->setText(voir ? QStringLiteral("Masquer") : QStringLiteral("Afficher"));
    });
    connect(btnPasswordProf, &QPushButton::clicked, this, &TPageProfesseurs::btnPasswordProfClick);
    connect(btnNouveau, &QPushButton::clicked, this, &TPageProfesseurs::btnNouveauClick);
    connect(btnAjourProf, &QPushButton::clicked, this, &TPageProfesseurs::btnAjourProfClick);
    connect(Button2, &QPushButton::clicked, this, &TPageProfesseurs::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TPageProfesseurs::Button3Click);
    connect(btnImportProfs, &QPushButton::clicked, this, &TPageProfesseurs::btnImportProfsClick);
    connect(mnuReactiverProf, &QAction::triggered, this, &TPageProfesseurs::mnuReactiverProfClick);
}

TPageProfesseurs::~TPageProfesseurs() = default;

void TPageProfesseurs::Remplit()
{
    cmbTitre->setCurrentIndex(0);
    // In the primary school the box is ticked and locked, so a teacher saved from this form there
    // carries the flag. EffaceDetail puts the same value back after each action.
    cbFondamental->setChecked(m_etat.Fondamental);
    cbFondamental->setEnabled(!m_etat.Fondamental);
    grpLumeval->setVisible(m_etat.PseudoVisible);
    // Importing is offered only when the teachers' list exists and is empty, as decided at this
    // moment; adding a teacher later does not hide the button.
    btnImportProfs->setVisible(m_etat.Professeurs && m_etat.Professeurs->Count() == 0);
    RemplitListe();
    EffaceDetail();
}

bool TPageProfesseurs::Affiche(const TProfesseur *p) const
{
    // Two filters apply together. An archived teacher needs the box ticked, and in the primary
    // school the teacher must also have FLG_FONDAMENTAL: one who is archived and lacks the flag
    // stays hidden there even with the box ticked.
    return (!p->OBSOLETE || cbProfArchive->isChecked()) && (!m_etat.Fondamental || p->FLG_FONDAMENTAL);
}

void TPageProfesseurs::RemplitListe()
{
    // Clearing deletes the row items, so a QListWidgetItem pointer obtained before this call must
    // not be used after it.
    grdProfs->clear();
    if (!m_etat.Professeurs)
        return;
    for (int i = 0; i < m_etat.Professeurs->Count(); ++i)
        if (TProfesseur *p = m_etat.Professeurs->GetItem(i); Affiche(p))
            AjouteLigne(p);
}

QListWidgetItem *TPageProfesseurs::AjouteLigne(TProfesseur *p)
{
    auto *ligne = new QListWidgetItem;
    // The row is filled before it joins the list, so that it is inserted at its sorted place
    // straight away.
    MetAJourLigne(ligne, p, PageProfesseursTexte(p));
    grdProfs->addItem(ligne);
    return ligne;
}

void TPageProfesseurs::MetAJourLigne(QListWidgetItem *ligne, TProfesseur *p, const QString &texte)
{
    // Indexed by the Image value, so the order of the icons must follow that enumeration; a new
    // image needs an icon here too.
    static const QStyle::StandardPixmap kIcones[] = {QStyle::SP_TrashIcon, QStyle::SP_DialogApplyButton,
                                                     QStyle::SP_MessageBoxWarning};
    const Image image = PageProfesseursImage(p);
    ligne->setText(texte);
    ligne->setData(kPageProfesseursRole, QVariant::fromValue(static_cast<void *>(p)));
    ligne->setData(kPageProfesseursImageRole, int(image));
    ligne->setIcon(style()->standardIcon(kIcones[image]));
}

QListWidgetItem *TPageProfesseurs::LigneDe(const TProfesseur *p) const
{
    // The rows are searched by pointer, not by text, since two teachers may have the same name.
    // Null means the teacher is filtered out of the list.
    for (int i = 0; i < grdProfs->count(); ++i)
        if (grdProfs->item(i)->data(kPageProfesseursRole).value<void *>() == p)
            return grdProfs->item(i);
    return nullptr;
}

TProfesseur *TPageProfesseurs::Courant() const
{
    const QListWidgetItem *ligne = grdProfs->currentItem();
    return ligne ? static_cast<TProfesseur *>(ligne->data(kPageProfesseursRole).value<void *>()) : nullptr;
}

void TPageProfesseurs::EffaceDetail()
{
    cmbTitre->setCurrentIndex(0);
    edtNom->clear();
    edtPrenom->clear();
    edtMotPasse->clear();
    edtPseudo->clear();
    cbFondamental->setChecked(m_etat.Fondamental);
}

void TPageProfesseurs::DetailVers(TProfesseur *p) const
{
    p->SetCodeTitre(cmbTitre->currentIndex());
    p->NOM = edtNom->text();
    p->PRENOM = edtPrenom->text();
    p->MOT_PASSE = edtMotPasse->text();
    // The access follows the password: a field holding only spaces is stored as typed but gives no
    // access.
    p->ACCESS_WIFI = !edtMotPasse->text().trimmed().isEmpty();
    p->FLG_FONDAMENTAL = cbFondamental->isChecked();
}

void TPageProfesseurs::grdProfsClick()
{
    const TProfesseur *p = Courant();
    if (!p)
        return;
    cmbTitre->setCurrentIndex(p->CODE_TITRE);
    edtNom->setText(p->NOM);
    edtPrenom->setText(p->PRENOM);
    edtMotPasse->setText(p->MOT_PASSE);
    cbFondamental->setChecked(p->FLG_FONDAMENTAL);
    // isVisibleTo tells whether the group would show with the page. isVisible would be false while
    // the page itself is hidden, even when the pseudo is in use.
    edtPseudo->setText(grpLumeval->isVisibleTo(this) ? p->CODE_LOGIN : QString());
}

void TPageProfesseurs::btnNouveauClick()
{
    grdProfs->setCurrentItem(nullptr);
    EffaceDetail();
    cmbTitre->setFocus();
}

TProfesseur *TPageProfesseurs::Ajoute(TProfesseur *professeur, bool complet)
{
    // A refused teacher goes to m_retires, so in both cases the caller has given the pointer away
    // and must not delete it. Null tells the caller that nothing was added.
    if (!m_etat.Professeurs->AddSiNomme(professeur)) {
        m_retires.emplace_back(professeur);
        return nullptr;
    }
    // With the platform connector the agent gives the accounts; otherwise
    // the code is kept in memory and saved with the rest at the end.
    if (complet && !GlobalParams.PRJ_CONNEC)
        professeur->CODE_LOGIN = MakeUniqueTeacherUserCode(professeur, *m_etat.Professeurs);
    // The new row becomes current only if the filters let it show; otherwise the teacher is in the
    // list of the year without a row.
    if (Affiche(professeur))
        grdProfs->setCurrentItem(AjouteLigne(professeur));
    return professeur;
}

TProfesseur *TPageProfesseurs::AjouteProfesseur(TProfesseur *professeur)
{
    // The access is set here because callers other than the form may pass a teacher on whom only
    // the password was filled in.
    if (professeur)
        professeur->ACCESS_WIFI = !professeur->MOT_PASSE.trimmed().isEmpty();
    return professeur ? Ajoute(professeur, true) : nullptr;
}

void TPageProfesseurs::btnAjourProfClick()
{
    // A namesake is allowed after confirmation. On refusal nothing is created and the form keeps
    // what was typed.
    if (m_etat.Professeurs->FindByNom(edtNom->text(), edtPrenom->text(), nullptr) &&
        !AskConfirmation(kPageProfesseursDoublon))
        return;
    auto *p = new TProfesseur;
    DetailVers(p);
    AjouteProfesseur(p);
    grdProfs->setCurrentItem(nullptr);
    EffaceDetail();
    cmbTitre->setFocus();
}

void TPageProfesseurs::Button2Click()
{
    TProfesseur *p = Courant();
    if (!p)
        return;
    if (edtNom->text().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Un nom est obligatoire pour le professeur"));
        return;
    }
    // The names must be compared before DetailVers overwrites them. The comparison is exact, so
    // going from "Dupont" to "DUPONT" is enough to compute a new pseudo.
    if (m_etat.PseudoVisible && !GlobalParams.PRJ_CONNEC &&
        (edtNom->text() != p->NOM || edtPrenom->text() != p->PRENOM)) {
        // The new name is stored first because MakeUniqueTeacherUserCode works from the teacher it
        // is given.
        p->NOM = edtNom->text();
        p->PRENOM = edtPrenom->text();
        const QString pseudo =
            PseudoDistinct(MakeUniqueTeacherUserCode(p, *m_etat.Professeurs), PseudosPris(m_etat, p));
        p->CODE_LOGIN = pseudo;
        // The reminder appears only when the pseudo really differs from the one displayed; a name
        // change that leads to the same pseudo passes silently.
        if (pseudo != edtPseudo->text()) {
            edtPseudo->setText(pseudo);
            ShowWarning(QStringLiteral("Le pseudo a été modifié n'oubliez pas de lui imprimer sa feuille de connexion."));
        }
    }
    DetailVers(p);
    m_etat.Professeurs->Modify(p);
    // The teacher may have no row, so the lookup is tested before the row is updated.
    if (QListWidgetItem *ligne = LigneDe(p))
        MetAJourLigne(ligne, p, p->GetFullName());
    grdProfs->setCurrentItem(nullptr);
    EffaceDetail();
}

void TPageProfesseurs::Button3Click()
{
    TProfesseur *p = Courant();
    if (!p)
        return;
    // The row is fetched before the teacher is touched, since both branches need it afterwards.
    QListWidgetItem *ligne = LigneDe(p);
    if (ProfesseurAArchiver(m_etat, p)) {
        ArchiveProfesseur(m_etat, p, true);
        // With archived teachers on display the row stays, with the same text and the archive
        // image. Otherwise it goes, as Affiche would now refuse it.
        if (cbProfArchive->isChecked())
            MetAJourLigne(ligne, p, ligne->text());
        else
            delete ligne;
    } else {
        // The row goes first, so that the list does not hold a pointer to a teacher being deleted.
        // Deleting the item also removes it from the widget.
        delete ligne;
        // Read before Delete, after which the teacher may no longer be there to ask. One with Id
        // -1 is then handed to m_retires.
        const bool jamaisEnregistre = p->Id == -1;
        m_etat.Professeurs->Delete(p);
        if (jamaisEnregistre)
            m_retires.emplace_back(p);
    }
    grdProfs->setCurrentItem(nullptr);
    EffaceDetail();
}

void TPageProfesseurs::btnPasswordProfClick()
{
    if (edtNom->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Veuillez choisir un professeur dans la liste"));
        return;
    }
    // An empty field is filled without a question; only an existing password needs confirmation.
    if (!edtMotPasse->text().isEmpty() && !AskConfirmation(QStringLiteral("Voulez-vous remplacer le mot de passe actuel ?")))
        return;
    // The school's own copy is used when the wizard has one, otherwise the shared Ecole. The
    // password goes into the form only and reaches the teacher with "Ajout" or "Modification".
    QString motPasse;
    (m_etat.EcolePropre ? m_etat.EcolePropre.get() : m_etat.Ecole)->GenereMotDePasse(motPasse);
    edtMotPasse->setText(motPasse);
}

void TPageProfesseurs::btnImportProfsClick()
{
    QFileDialog dialog(this, QStringLiteral("Importer des professeurs"));
    // Qt's own dialog, so that a test can answer it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Fichier texte (*.txt *.csv)"), QStringLiteral("Tous les fichiers (*)")});
    if (ShowModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QFile fichier(dialog.selectedFiles().constFirst());
    if (!fichier.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Le fichier « %1 » ne peut être lu : %2").arg(fichier.fileName(), fichier.errorString()));
        return;
    }
    QList<TProfesseurImporte> lus;
    try {
        // The whole file is read and converted before the first teacher is created, so an error
        // raised here leaves the list as it was.
        lus = LitProfesseursImportes(fichier.readAll());
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    for (const TProfesseurImporte &l : lus) {
        auto *p = new TProfesseur;
        p->SetCodeTitre(l.titre);
        p->NOM = l.nom;
        p->PRENOM = l.prenom;
        p->MOT_PASSE = l.motPasse;
        p->FLG_FONDAMENTAL = m_etat.Fondamental;
        // With false, Ajoute makes no login code for an imported teacher. A refused line does not
        // stop the loop: its teacher goes to m_retires and the next one follows.
        Ajoute(p, false);
    }
    // Ajoute made each displayed teacher current in turn; this clears the last of those
    // selections.
    grdProfs->setCurrentItem(nullptr);
}

void TPageProfesseurs::cbProfArchiveClick()
{
    RemplitListe();
    EffaceDetail();
}

void TPageProfesseurs::mnuProfPopup()
{
    mnuReactiverProf->setVisible(cbProfArchive->isChecked());
    // The menu opens only when the list's signal led here. A direct call just updates the
    // visibility of the action.
    if (sender() == grdProfs)
        mnuProf->popup(QCursor::pos());
}

void TPageProfesseurs::mnuReactiverProfClick()
{
    TProfesseur *p = Courant();
    // The menu can open over a teacher who is not archived, or with no current row; neither has
    // anything to reactivate.
    if (!p || !p->OBSOLETE)
        return;
    ArchiveProfesseur(m_etat, p, false);
    // The row stays where it is: a teacher no longer archived passes the archive filter with or
    // without the box. Only its image needs to change.
    if (QListWidgetItem *ligne = LigneDe(p))
        MetAJourLigne(ligne, p, PageProfesseursTexte(p));
}
