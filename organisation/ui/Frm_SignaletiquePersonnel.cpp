/*
 * Keeps the school's staff records: a page docked in the main window shows the selected member,
 * and dialogs add or edit a member, edit a staff group, or tie a teacher to a member. The
 * selection arrives as window messages in customEvent, which set m_personnel and m_typePersonnel;
 * the menu and field handlers then act on those two pointers. Init has to run before the page is
 * first shown, because FormShow reads the school and the member. A change goes into the object
 * first, then to the list that saves it, and the main window's staff tree is rebuilt when its rows
 * may differ.
 */
#include "organisation/ui/Frm_SignaletiquePersonnel.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/LargeurColonne.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "kiosks/Class_RepasMachine.h"
#include "model/school/Class_ListesDiplomes.h"
#include "model/school/Class_MdpDiplome.h"
#include "model/school/Class_MdpInfoFamille.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "organisation/Class_PersonnelPointeuse.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Size in pixels of the photo box, in the dialog and on the page. EditePersonnel also scales a
// photo to it before storing, so changing these values changes the size of the photos stored from
// then on.
constexpr int kSignaletiquePhotoLargeur = 105;
constexpr int kSignaletiquePhotoHauteur = 129;
// The teachers' groups: 1 secondary, 10 nursery and primary.
constexpr int kSignaletiqueGroupeProfesseurs = 1;
constexpr int kSignaletiqueGroupeFondamental = 10;

// The position in this list is the number held in TPersonnel::Civilite: 0 is blank, 1 "Monsieur",
// 2 "Madame", 3 "Mademoiselle". The dialog's combo and the page's field both index by it, so
// reordering the entries would change the meaning of the members already recorded.
const QStringList &SignaletiqueCivilites()
{
    static const QStringList civilites{QString(), QStringLiteral("Monsieur"), QStringLiteral("Madame"),
                                       QStringLiteral("Mademoiselle")};
    return civilites;
}

// A country as the dialog offers it and the code kept in the member's CodePays.
struct TSignaletiquePays
{
    // Read with fromUtf8, as the labels hold accented letters; the code is read as Latin-1.
    const char *libelle;
    const char *code;
};
// The blank entry must stay first: the dialog falls back on index 0 when a member has no country
// of this table.
const TSignaletiquePays kSignaletiquePays[] = {
    {"", ""}, {"FRANCE", "FR"}, {"GRAND DUCHÉ DU LUXEMBOURG", "LU"}, {"ALLEMAGNE", "DE"}, {"SUISSE", "CH"},
};

// True for the two teachers' groups. They cannot be deleted from the group menu, and the dialog
// refuses them for a new member.
bool SignaletiqueGroupeFixe(int id)
{
    return id == kSignaletiqueGroupeProfesseurs || id == kSignaletiqueGroupeFondamental;
}

// Used to measure a matricule without its layout: "1 80-01" becomes "18001", which counts as 5
// characters.
QString SignaletiqueSansSeparateurs(QString texte)
{
    texte.remove(QLatin1Char(' '));
    texte.remove(QLatin1Char('-'));
    return texte;
}

// The aspect ratio is ignored, so the result is 105 x 129 whatever the source: 210 x 258 is simply
// halved, while a square 400 x 400 comes out narrowed. The RGB32 format drops any transparency.
QImage SignaletiquePhotoCadre(const QImage &source)
{
    // A copy drawn at the box size, as the record's box shows it.
    return source.convertToFormat(QImage::Format_RGB32)
        .scaled(kSignaletiquePhotoLargeur, kSignaletiquePhotoHauteur, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// A longueur of 0 leaves the length limit of QLineEdit as it is. The parent owns the field.
QLineEdit *SignaletiqueChamp(const char *nom, int longueur, QWidget *parent, bool lectureSeule = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nom));
    if (longueur > 0)
        e->setMaxLength(longueur);
    e->setReadOnly(lectureSeule);
    return e;
}

// The rows are all top-level ones, so the space for expand arrows is removed.
QTreeWidget *SignaletiqueListe(const char *nom, const QStringList &colonnes, QWidget *parent)
{
    auto *l = new QTreeWidget(parent);
    l->setObjectName(QLatin1String(nom));
    l->setRootIsDecorated(false);
    l->setHeaderLabels(colonnes);
    return l;
}

// Returns the page and also hands back the list it holds through the reference to the caller's
// pointer. The page is not yet a tab: the caller still has to pass it to addTab.
QWidget *SignaletiqueOngletListe(QTreeWidget *&liste, const char *nom, const QStringList &colonnes,
                                 QTabWidget *parent)
{
    auto *onglet = new QWidget(parent);
    auto *layout = new QVBoxLayout(onglet);
    liste = SignaletiqueListe(nom, colonnes, onglet);
    layout->addWidget(liste);
    return onglet;
}

// Same contract as SignaletiqueOngletListe: the page returned is a child of the tab widget, but
// becomes a tab only when the caller adds it.
QWidget *SignaletiqueOngletVide(const QString &exemple, QTabWidget *parent)
{
    auto *onglet = new QWidget(parent);
    auto *layout = new QVBoxLayout(onglet);
    layout->addWidget(new QLabel(exemple, onglet));
    layout->addStretch();
    return onglet;
}

// One element of a report band, positioned in report units from the band's top left corner. The
// "text" key is left out when there is no text, as for the photo.
QJsonObject SignaletiqueVue(const QString &type, const QString &name, double x, double y, double w, double h,
                            const QString &texte = QString())
{
    QJsonObject v{{QStringLiteral("type"), type}, {QStringLiteral("name"), name}, {QStringLiteral("x"), x},
                  {QStringLiteral("y"), y},       {QStringLiteral("width"), w}, {QStringLiteral("height"), h}};
    if (!texte.isEmpty())
        v[QStringLiteral("text")] = texte;
    return v;
}

// A card of 85.6 x 54 mm (3.6 report units a millimetre): photo on the
// left, the school, year, name, group and the matricule's bar code.
QByteArray SignaletiqueCarteModele(const QString &nom, bool a4)
{
    // 85.6 mm x 3.6 = 308.16, rounded up to 308.2; 54 mm x 3.6 = 194.4 exactly. The views below
    // are placed inside these two sizes.
    const double l = 308.2;
    const double h = 194.4;
    QJsonArray vues;
    // A long school name takes two lines above the year.
    QJsonObject ecole = SignaletiqueVue(QStringLiteral("memo"), QStringLiteral("Ecole"), 6, 3, l - 12, 25,
                                        QStringLiteral("[NomEcole]"));
    ecole[QStringLiteral("font")] = QJsonObject{{QStringLiteral("family"), QStringLiteral("Liberation Sans")},
                                                {QStringLiteral("size"), 8},
                                                {QStringLiteral("bold"), true}};
    vues.append(ecole);
    // Starts at 28, where the school's block ends (3 + 25), and ends at 42, just above the photo
    // at 44. Making the school block taller means moving everything under it.
    QJsonObject annee = SignaletiqueVue(QStringLiteral("memo"), QStringLiteral("Annee"), 6, 28, l - 12, 14,
                                        QStringLiteral("[AnneeScolaire]"));
    annee[QStringLiteral("font")] = QJsonObject{{QStringLiteral("family"), QStringLiteral("Liberation Sans")},
                                                {QStringLiteral("size"), 8}};
    vues.append(annee);
    // 84 / 104 and the photo box's 105 / 129 are both about 0.81, so a stored photo fits with
    // hardly any distortion.
    vues.append(SignaletiqueVue(QStringLiteral("picture"), QStringLiteral("PhotoMyPic"), 8, 44, 84, 104));
    // The text column begins at 100, to the right of the photo, which ends at 8 + 84 = 92. Its
    // width of l - 106 leaves 6 units free at the right edge, the same margin as the school name
    // has.
    vues.append(SignaletiqueVue(QStringLiteral("memo"), QStringLiteral("NomPrenom"), 100, 50, l - 106, 20,
                                QStringLiteral("[Nom] [Prenom]")));
    vues.append(SignaletiqueVue(QStringLiteral("memo"), QStringLiteral("Libelle"), 100, 72, l - 106, 18,
                                QStringLiteral("[LibelleMembre]")));
    vues.append(SignaletiqueVue(QStringLiteral("memo"), QStringLiteral("Matricule"), 100, 92, l - 106, 16,
                                QStringLiteral("[Matricule]")));
    // The bars encode the cleaned matricule, while the memo above prints it as typed;
    // ImprimeCartes fills the two fields separately.
    QJsonObject code = SignaletiqueVue(QStringLiteral("barcode"), QStringLiteral("CodeBarre"), 100, 120, l - 110, 50,
                                       QStringLiteral("[MatriculeStandardiser]"));
    code[QStringLiteral("symbology")] = QStringLiteral("Codebar");
    // The number is already readable in the Matricule memo, so it is not repeated under the bars.
    code[QStringLiteral("showText")] = false;
    code[QStringLiteral("hideWhenEmpty")] = true;
    vues.append(code);
    // The band is repeated for each row of the data set, one card a row. On A4 it is 18 units
    // taller than the card, 212.4 instead of 194.4, which leaves 5 mm between two cards.
    const QJsonObject bande{{QStringLiteral("type"), QStringLiteral("masterData")},
                            {QStringLiteral("name"), QStringLiteral("MasterData1")},
                            {QStringLiteral("dataset"), QStringLiteral("MasterDataSet")},
                            {QStringLiteral("height"), h + (a4 ? 18 : 0)},
                            {QStringLiteral("views"), vues}};
    // The margin of 36 units is 10 mm on an A4 sheet. A badge has none, as its page is the card
    // itself.
    QJsonObject page{{QStringLiteral("margins"), a4 ? 36 : 0}, {QStringLiteral("bands"), QJsonArray{bande}}};
    if (a4) {
        page[QStringLiteral("paper")] = QStringLiteral("A4");
        page[QStringLiteral("orientation")] = QStringLiteral("portrait");
    } else {
        // A page of the card's own size holds exactly one band, so each badge comes out on its own
        // page.
        page[QStringLiteral("width")] = l;
        page[QStringLiteral("height")] = h;
    }
    const QJsonObject modele{{QStringLiteral("name"), nom}, {QStringLiteral("pages"), QJsonArray{page}}};
    return QJsonDocument(modele).toJson(QJsonDocument::Compact);
}

} // namespace

// ---------------------------------------------------------------------------
// TFrmAjoutPersonnel

TFrmAjoutPersonnel::TFrmAjoutPersonnel(TPersonnel *membre, TEcole *ecole, TPersonnelType *groupe, QWidget *parent)
    : QDialog(parent), m_membre(membre), m_ecole(ecole)
{
    // The dialog only collects values; EditePersonnel stores them once it is accepted. With a null
    // membre it is an addition, and groupe then serves to preselect the group; with a member,
    // groupe is ignored and the member's own group is selected.
    setObjectName(QStringLiteral("FrmAjoutPersonnel"));
    setWindowTitle(QStringLiteral("Gestion des membres du personnel"));
    lblTitre = new QLabel(QStringLiteral("Ajout d'un nouveau membre du personnel"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    edNom = SignaletiqueChamp("edNom", 0, this);
    edPrenom = SignaletiqueChamp("edPrenom", 0, this);
    edMatricule = SignaletiqueChamp("edMatricule", 0, this);
    // Lets eventFilter see each key before the field does, and so hold back the ones a matricule
    // cannot contain.
    edMatricule->installEventFilter(this);
    btnMatricule = new QToolButton(this);
    btnMatricule->setObjectName(QStringLiteral("btnMatricule"));
    btnMatricule->setText(QStringLiteral("..."));
    btnMatricule->setToolTip(QStringLiteral("Génére un matricule provisoire."));
    edRue = SignaletiqueChamp("edRue", 0, this);
    edNumero = SignaletiqueChamp("edNumero", 0, this);
    edCodePostal = SignaletiqueChamp("edCodePostal", 0, this);
    edLocalite = SignaletiqueChamp("edLocalite", 0, this);
    edBoite = SignaletiqueChamp("edBoite", 0, this);
    LieAColonne(edNom, QStringLiteral("PERSONNEL"), QStringLiteral("NOM"));
    LieAColonne(edPrenom, QStringLiteral("PERSONNEL"), QStringLiteral("PRENOM"));
    LieAColonne(edMatricule, QStringLiteral("PERSONNEL"), QStringLiteral("MATRICULE"));
    LieAColonne(edRue, QStringLiteral("PERSONNEL"), QStringLiteral("ADRESSE"));
    LieAColonne(edNumero, QStringLiteral("PERSONNEL"), QStringLiteral("NUMERO"));
    LieAColonne(edCodePostal, QStringLiteral("PERSONNEL"), QStringLiteral("CODE_POSTAL"));
    LieAColonne(edLocalite, QStringLiteral("PERSONNEL"), QStringLiteral("LOCALITE"));
    LieAColonne(edBoite, QStringLiteral("PERSONNEL"), QStringLiteral("NUM_BOITE"));

    cmbGroupe = new QComboBox(this);
    cmbGroupe->setObjectName(QStringLiteral("cmbGroupe"));
    // The blank entry carries a null pointer. Groupe() returns it as null, which btnValiderClick
    // refuses, so a group has to be chosen.
    cmbGroupe->addItem(QString(), QVariant::fromValue<void *>(nullptr));
    QList<TPersonnelType *> groupes;
    // Without a school the list stays empty and the combo offers the blank entry alone.
    if (TPersonnelsTypes *types = ecole ? ecole->GetPersonnelsTypes() : nullptr)
        for (int i = 0; i < types->Count(); ++i)
            groupes << types->GetItem(i);
    // Sorts a local list of pointers, so the school keeps its own order. The locale's comparison
    // files accented capitals with their plain letters instead of after Z.
    std::stable_sort(groupes.begin(), groupes.end(), [](const TPersonnelType *a, const TPersonnelType *b) {
        return QString::localeAwareCompare(a->LIBELLE, b->LIBELLE) < 0;
    });
    // Each item holds a plain pointer to the school's group, which therefore has to outlive the
    // dialog.
    for (TPersonnelType *t : groupes)
        cmbGroupe->addItem(t->LIBELLE, QVariant::fromValue<void *>(t));
    cmbCivilite = new QComboBox(this);
    cmbCivilite->setObjectName(QStringLiteral("cmbCivilite"));
    cmbCivilite->addItems(SignaletiqueCivilites());
    cmbPays = new QComboBox(this);
    cmbPays->setObjectName(QStringLiteral("cmbPays"));
    // The label is the item's text and the code its data: the member's code is searched in the
    // data below, while CodePays goes back from the text.
    for (const TSignaletiquePays &p : kSignaletiquePays)
        cmbPays->addItem(QString::fromUtf8(p.libelle), QString::fromLatin1(p.code));

    imgPhoto = new QPushButton(this);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setFixedSize(kSignaletiquePhotoLargeur, kSignaletiquePhotoHauteur);
    imgPhoto->setIconSize(QSize(kSignaletiquePhotoLargeur, kSignaletiquePhotoHauteur));
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Nom :"), edNom);
    form->addRow(QStringLiteral("Prénom :"), edPrenom);
    auto *ligneMatricule = new QHBoxLayout;
    ligneMatricule->addWidget(edMatricule);
    ligneMatricule->addWidget(btnMatricule);
    form->addRow(QStringLiteral("Matricule :"), ligneMatricule);
    form->addRow(QStringLiteral("Groupe : "), cmbGroupe);
    form->addRow(QStringLiteral("Civilité :"), cmbCivilite);
    form->addRow(QStringLiteral("Rue :"), edRue);
    form->addRow(QStringLiteral("Numéro :"), edNumero);
    form->addRow(QStringLiteral("Boîte :"), edBoite);
    form->addRow(QStringLiteral("Code postal :"), edCodePostal);
    form->addRow(QStringLiteral("Localité :"), edLocalite);
    form->addRow(QStringLiteral("Pays :"), cmbPays);
    auto *milieu = new QHBoxLayout;
    milieu->addLayout(form, 1);
    milieu->addWidget(imgPhoto, 0, Qt::AlignTop);
    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(btnValider);
    boutons->addWidget(btnAnnuler);
    auto *tout = new QVBoxLayout(this);
    tout->addWidget(lblTitre);
    tout->addLayout(milieu);
    tout->addLayout(boutons);

    connect(btnMatricule, &QToolButton::clicked, this, &TFrmAjoutPersonnel::btnMatriculeClick);
    connect(imgPhoto, &QPushButton::clicked, this, &TFrmAjoutPersonnel::imgPhotoClick);
    connect(btnValider, &QPushButton::clicked, this, &TFrmAjoutPersonnel::btnValiderClick);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    // Index of the group to select; 0, the blank entry, remains when nothing matches.
    int choix = 0;
    if (membre) {
        edNom->setText(membre->Nom);
        edPrenom->setText(membre->Prenom);
        edMatricule->setText(membre->Matricule);
        edRue->setText(membre->Adresse);
        edNumero->setText(membre->Numero);
        edCodePostal->setText(membre->CodePostal);
        edLocalite->setText(membre->Localite);
        edBoite->setText(membre->NumBoite);
        // The stored code is matched in capitals: "fr" finds FRANCE at index 1. A code outside the
        // table gives -1, which becomes 0, the blank entry.
        const int pays = cmbPays->findData(membre->CodePays.toUpper());
        cmbPays->setCurrentIndex(std::max(pays, 0));
        // A number outside the list leaves the combo on its blank entry.
        if (membre->Civilite >= 0 && membre->Civilite < cmbCivilite->count())
            cmbCivilite->setCurrentIndex(membre->Civilite);
        // Starts at 1 because the blank entry at 0 holds a null pointer, which would be
        // dereferenced here.
        for (int i = 1; i < cmbGroupe->count(); ++i)
            if (static_cast<TPersonnelType *>(cmbGroupe->itemData(i).value<void *>())->Id == membre->TypePersonnel)
                choix = i;
        // A photo is asked for only when the member has an id above 0; otherwise the button stays
        // without a picture.
        QImage photo;
        if (membre->Id > 0 && membre->GetPhoto(photo))
            SetPhoto(photo);
    } else if (groupe) {
        // Compares addresses, not ids: groupe must be the very object held by the school's list.
        for (int i = 1; i < cmbGroupe->count(); ++i)
            if (cmbGroupe->itemData(i).value<void *>() == groupe)
                choix = i;
    }
    cmbGroupe->setCurrentIndex(choix);
}

// The value is padded to ten characters, then one more zero is put in front: 42 gives nine zeros
// followed by 42, eleven characters. A longer value is not cut. The button passes an int, which
// has ten digits at most, so the result there has exactly eleven characters.
QString TFrmAjoutPersonnel::MatriculeProvisoire(qint64 valeur)
{
    // Always a leading zero: a provisional number never equals an official one.
    return QLatin1Char('0') + QString::number(valeur).rightJustified(10, QLatin1Char('0'));
}

// Decides on a key from the text as it stands before that key is typed, so that it can be tested
// without a field.
bool TFrmAjoutPersonnel::MatriculeAccepteTouche(int key, Qt::KeyboardModifiers modifiers, const QString &texte)
{
    // Tested before the length, otherwise a full field could not be shortened.
    if (key == Qt::Key_Backspace)
        return true;
    // With Ctrl held, paste is the one key let through.
    if (modifiers & Qt::ControlModifier)
        return key == Qt::Key_V;
    const bool separateurOuChiffre =
        key == Qt::Key_Space || key == Qt::Key_Minus || (key >= Qt::Key_0 && key <= Qt::Key_9);
    // Up to 12 characters besides the separators, one more key is accepted, so typing stops at 13.
    // "123456-789012" holds 12 and takes another digit; after that a space or a hyphen is refused
    // as well.
    return separateurOuChiffre && SignaletiqueSansSeparateurs(texte).length() <= 12;
}

bool TFrmAjoutPersonnel::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the key, so the field does not receive it. An arrow key has no text
    // and goes through untested, while a letter is stopped.
    if (watched == edMatricule && event->type() == QEvent::KeyPress) {
        auto *touche = static_cast<QKeyEvent *>(event);
        // Only the keys that type something, and the clipboard's shortcuts.
        const bool saisie = !touche->text().isEmpty() || (touche->modifiers() & Qt::ControlModifier);
        if (saisie && !MatriculeAccepteTouche(touche->key(), touche->modifiers(), edMatricule->text()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Null when the blank entry is selected. After btnValiderClick has accepted the dialog it is not
// null, and EditePersonnel relies on that.
TPersonnelType *TFrmAjoutPersonnel::Groupe() const
{
    return static_cast<TPersonnelType *>(cmbGroupe->currentData().value<void *>());
}

// Goes back from the label shown to the code: "SUISSE" gives "CH". The blank label matches the
// first entry of the table and gives an empty code.
QString TFrmAjoutPersonnel::CodePays() const
{
    const QString libelle = cmbPays->currentText().toUpper();
    for (const TSignaletiquePays &p : kSignaletiquePays)
        if (QString::fromUtf8(p.libelle).toUpper() == libelle)
            return QString::fromLatin1(p.code);
    return QString();
}

// Keeps the photo already reduced to the box, so the button shows the same pixels that
// EditePersonnel stores. A null image clears both the kept photo and the button.
void TFrmAjoutPersonnel::SetPhoto(const QImage &photo)
{
    m_photo = photo.isNull() ? QImage() : SignaletiquePhotoCadre(photo);
    imgPhoto->setIcon(m_photo.isNull() ? QIcon() : QIcon(QPixmap::fromImage(m_photo)));
}

// A negative counter means that no number could be obtained; the field then keeps what it had. The
// number is only put in the field, and btnValiderClick checks it like one typed by hand.
void TFrmAjoutPersonnel::btnMatriculeClick()
{
    const int valeur = DataModule1->NextGlobalCounter(QStringLiteral("CPT_PERSONNEL"));
    if (valeur < 0) {
        ShowWarning(QStringLiteral("Impossible de générer un matricule provisoire : le compteur des membres du "
                                   "personnel n'a pas pu être lu."));
        return;
    }
    edMatricule->setText(MatriculeProvisoire(valeur));
}

void TFrmAjoutPersonnel::imgPhotoClick()
{
    QFileDialog dialogue(this, QStringLiteral("Photo du membre du personnel"));
    dialogue.setNameFilters({QStringLiteral("JPG (*.jpg)"), QStringLiteral("JPEG (*.jpeg)")});
    dialogue.setFileMode(QFileDialog::ExistingFile);
    // The second test protects constFirst, which must not be called on an empty list.
    if (ShowModal(dialogue) != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
        return;
    const QImage image(dialogue.selectedFiles().constFirst());
    // A file that cannot be read as an image gives a null QImage; the photo already shown then
    // stays.
    if (!image.isNull())
        SetPhoto(image);
}

// The checks run in the order of the form and stop at the first failure, with one warning and the
// focus on the field concerned. Nothing is written to the member here.
void TFrmAjoutPersonnel::btnValiderClick()
{
    auto refuse = [](const QString &texte, QWidget *champ) {
        ShowWarning(texte);
        champ->setFocus();
    };
    if (edNom->text().isEmpty())
        return refuse(QStringLiteral("Veuillez indiquer un nom"), edNom);
    if (edPrenom->text().isEmpty())
        return refuse(QStringLiteral("Veuillez indiquer un prénom"), edPrenom);
    const QString matricule = edMatricule->text();
    if (matricule.isEmpty())
        return refuse(QStringLiteral("Veuillez indiquer un matricule"), edMatricule);
    // A member who keeps the same number skips the duplicate test, since that number is already in
    // the school's list under this very member. A new member, or a changed number, is tested.
    const bool nouveau = !m_membre || m_membre->Matricule != matricule;
    if (nouveau && m_ecole && m_ecole->GetPersonnels()->MatriculeExists(matricule))
        return refuse(QStringLiteral("Ce matricule est déjà attribué."), edMatricule);
    const TPersonnelType *groupe = Groupe();
    if (!groupe)
        return refuse(QStringLiteral("Veuillez choisir un groupe de personnel à attribuer"), cmbGroupe);
    // Applies to additions only. An existing member may be moved into group 1, and EditePersonnel
    // then creates the matching teacher.
    if (!m_membre && SignaletiqueGroupeFixe(groupe->Id))
        return refuse(QStringLiteral("Il est impossible d'ajouter un professeur dans ce module. Les professeurs "
                                     "sont ajoutés dans le module d'attribution"),
                      cmbGroupe);
    accept();
}

// ---------------------------------------------------------------------------
// TFrmAjoutTypePersonnel

TFrmAjoutTypePersonnel::TFrmAjoutTypePersonnel(TPersonnelsTypes *types, TPersonnelType *groupe, QWidget *parent)
    : QDialog(parent), m_types(types), m_groupe(groupe)
{
    // A null groupe means an addition. The group is not changed here: EditeTypePersonnel copies
    // the values after acceptance.
    setObjectName(QStringLiteral("FrmAjoutTypePersonnel"));
    const QString titre = groupe ? QStringLiteral("Modification d'un groupe de personnel")
                                 : QStringLiteral("Ajout d'un groupe de personnel");
    setWindowTitle(titre);
    lblTitre = new QLabel(titre, this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    edLibelle = SignaletiqueChamp("edLibelle", 0, this);
    LieAColonne(edLibelle, QStringLiteral("PERSONNEL_TYPE"), QStringLiteral("LIBELLE"));
    cbExterne = new QCheckBox(QStringLiteral("Ce groupe ne fait pas partie de l'école"), this);
    cbExterne->setObjectName(QStringLiteral("cbExterne"));
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    btnValider->setDefault(true);
    if (groupe) {
        edLibelle->setText(groupe->LIBELLE);
        cbExterne->setChecked(groupe->FLG_EXTERNE);
    }
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Libellé :"), edLibelle);
    form->addRow(cbExterne);
    auto *tout = new QVBoxLayout(this);
    tout->addWidget(lblTitre);
    tout->addLayout(form);
    tout->addWidget(btnValider, 0, Qt::AlignRight);
    connect(btnValider, &QPushButton::clicked, this, &TFrmAjoutTypePersonnel::btnValiderClick);
}

void TFrmAjoutTypePersonnel::btnValiderClick()
{
    // Trimmed first, so that a label made of spaces counts as empty.
    const QString libelle = edLibelle->text().trimmed();
    if (libelle.isEmpty()) {
        ShowWarning(QStringLiteral("Le libellé ne peut pas être vide."));
        edLibelle->setFocus();
        return;
    }
    // The group's present label, compared without regard to case, needs no search for duplicates:
    // turning "Cuisine" into "CUISINE" is accepted at once.
    if (m_groupe && m_groupe->LIBELLE.toUpper() == edLibelle->text().toUpper()) {
        accept();
        return;
    }
    // The list may be null, in which case nothing is compared. The group being edited is skipped,
    // and the others are compared trimmed and in capitals, so " cuisine" clashes with "Cuisine".
    for (int i = 0; m_types && i < m_types->Count(); ++i) {
        const TPersonnelType *autre = m_types->GetItem(i);
        if (autre != m_groupe && autre->LIBELLE.trimmed().toUpper() == libelle.toUpper()) {
            ShowWarning(QStringLiteral("Ce libellé de groupe existe déjà"));
            edLibelle->setFocus();
            return;
        }
    }
    accept();
}

// ---------------------------------------------------------------------------
// TFrmLiaisonProf

TFrmLiaisonProf::TFrmLiaisonProf(const QList<TProfesseur *> &professeurs, const TPersonnels &personnels,
                                 QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmLiaisonProf"));
    setWindowTitle(QStringLiteral("Lier un professeur à un membre du personnel"));
    // A single teacher is named in the heading; several are announced in the plural and named in
    // the rows. LieProfesseurs does not open the dialog with an empty list.
    const QString entete =
        professeurs.size() == 1
            ? QStringLiteral("Le professeur ") + professeurs[0]->NOM + QLatin1Char(' ') +
                  professeurs[0]->PRENOM + QStringLiteral(" a été ajouté dans le module des attributions")
            : QStringLiteral("Les professeurs suivants ont été ajoutés dans le module des attributions :");
    lblProfesseur = new QLabel(entete, this);
    lblProfesseur->setObjectName(QStringLiteral("lblProfesseur"));
    auto *explication = new QLabel(
        QStringLiteral("Vous pouvez créer chaque professeur coché dans la liste des membres du personnel,\n"
                       "ou le lier à un membre du personnel déjà encodé qui n'est pas encore un professeur."),
        this);
    lvProfesseurs = new QTreeWidget(this);
    lvProfesseurs->setObjectName(QStringLiteral("lvProfesseurs"));
    lvProfesseurs->setRootIsDecorated(false);
    lvProfesseurs->setHeaderLabels(
        {QStringLiteral("Professeur"), QStringLiteral("Créer ou lier avec le membre du personnel")});
    lvProfesseurs->setColumnWidth(0, 220);
    // A ProfId of 0 marks a member not yet tied to a teacher. The list is built once and offered
    // on every row, so two rows can pick the same member; btnValiderClick catches that.
    QList<TPersonnel *> libres;
    for (int i = 0; i < personnels.Count(); ++i)
        if (personnels.GetItem(i)->ProfId == 0)
            libres << personnels.GetItem(i);
    for (TProfesseur *prof : professeurs) {
        auto *ligne = new QTreeWidgetItem(lvProfesseurs, {prof->NOM + QLatin1Char(' ') + prof->PRENOM});
        // Rows start checked with "Créer le professeur" selected, so validating at once creates
        // every teacher listed.
        ligne->setCheckState(0, Qt::Checked);
        ligne->setData(0, Qt::UserRole, QVariant::fromValue<void *>(prof));
        auto *choix = new QComboBox(lvProfesseurs);
        // The null pointer stands for "create"; it comes back as a null Membre in ChoixRetenus.
        choix->addItem(QStringLiteral("Créer le professeur"), QVariant::fromValue<void *>(nullptr));
        for (TPersonnel *p : libres)
            choix->addItem(p->Nom + QLatin1Char(' ') + p->Prenom, QVariant::fromValue<void *>(p));
        // The tree takes ownership of the combo, and ChoixDe gets it back from the row through
        // itemWidget.
        lvProfesseurs->setItemWidget(ligne, 1, choix);
    }
    btnValider = new QPushButton(QStringLiteral("Valider"), this);
    btnValider->setObjectName(QStringLiteral("btnValider"));
    auto *tout = new QVBoxLayout(this);
    tout->addWidget(lblProfesseur);
    tout->addWidget(explication);
    tout->addWidget(lvProfesseurs);
    tout->addWidget(btnValider, 0, Qt::AlignRight);
    // The height grows by 22 pixels a teacher up to 15 rows: 5 teachers give 310, 15 or more give
    // 530, and the list scrolls beyond that.
    resize(620, 200 + 22 * int(std::min<qsizetype>(professeurs.size(), 15)));
    connect(btnValider, &QPushButton::clicked, this, &TFrmLiaisonProf::btnValiderClick);
}

// Null for a row number outside the list.
QComboBox *TFrmLiaisonProf::ChoixDe(int ligne) const
{
    QTreeWidgetItem *item = lvProfesseurs->topLevelItem(ligne);
    return item ? qobject_cast<QComboBox *>(lvProfesseurs->itemWidget(item, 1)) : nullptr;
}

// Unchecked rows are left out. Such a teacher stays without a member, so LieProfesseurs finds it
// again the next time it runs.
QList<TFrmLiaisonProf::Choix> TFrmLiaisonProf::ChoixRetenus() const
{
    QList<Choix> retenus;
    for (int i = 0; i < lvProfesseurs->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = lvProfesseurs->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        retenus.append({static_cast<TProfesseur *>(item->data(0, Qt::UserRole).value<void *>()),
                        static_cast<TPersonnel *>(ChoixDe(i)->currentData().value<void *>())});
    }
    return retenus;
}

void TFrmLiaisonProf::btnValiderClick()
{
    // One member, one teacher: the dialog stays open rather than guess.
    QList<TPersonnel *> lies;
    for (const Choix &c : ChoixRetenus()) {
        // A null Membre is a creation, and any number of rows may ask for one, so the test applies
        // to real members only.
        if (c.Membre && lies.contains(c.Membre)) {
            ShowWarning(QStringLiteral("Un membre du personnel ne peut être lié qu'à un seul professeur."));
            return;
        }
        lies << c.Membre;
    }
    accept();
}

// ---------------------------------------------------------------------------
// TFrmSignaletiquePersonnel

TFrmSignaletiquePersonnel::TFrmSignaletiquePersonnel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmSignaletiquePersonnel"));
    setWindowTitle(QStringLiteral("Gestion des membres du personnel"));
    lblTitre = new QLabel(QStringLiteral("Gestion des membres du personnel"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont gras = lblTitre->font();
    gras.setBold(true);
    gras.setPointSize(12);
    lblTitre->setFont(gras);

    btnPersonnel = new QToolButton(this);
    btnPersonnel->setObjectName(QStringLiteral("btnPersonnel"));
    btnPersonnel->setText(QStringLiteral("Personnel"));
    btnPersonnel->setToolTip(QStringLiteral("Ajouter un membre du personnel"));
    // With this policy a right click emits customContextMenuRequested, which the constructor
    // connects to the handler that opens the menu.
    btnPersonnel->setContextMenuPolicy(Qt::CustomContextMenu);
    btnTypePersonnel = new QToolButton(this);
    btnTypePersonnel->setObjectName(QStringLiteral("btnTypePersonnel"));
    btnTypePersonnel->setText(QStringLiteral("Groupe"));
    btnTypePersonnel->setToolTip(QStringLiteral("Ajouter un groupe de membre du personnel"));
    btnTypePersonnel->setContextMenuPolicy(Qt::CustomContextMenu);

    pmPersonnel = new QMenu(this);
    pmPersonnel->setObjectName(QStringLiteral("pmPersonnel"));
    miModifierRepas = pmPersonnel->addAction(QStringLiteral("Modifier un membre du personnel"));
    miModifierRepas->setObjectName(QStringLiteral("miModifierRepas"));
    miSupprimerRepas = pmPersonnel->addAction(QStringLiteral("Supprimer un membre du personnel"));
    miSupprimerRepas->setObjectName(QStringLiteral("miSupprimerRepas"));
    // Kept in a member so that btnPersonnelRightClick can hide it along with the entry below it.
    miSeparateurArchivage = pmPersonnel->addSeparator();
    Annulerlarchivage1 = pmPersonnel->addAction(QStringLiteral("Annuler l'archivage"));
    Annulerlarchivage1->setObjectName(QStringLiteral("Annulerlarchivage1"));
    pmTypePersonnel = new QMenu(this);
    pmTypePersonnel->setObjectName(QStringLiteral("pmTypePersonnel"));
    MenuItem1 = pmTypePersonnel->addAction(QStringLiteral("Modifier un groupe de personnel"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    MenuItem2 = pmTypePersonnel->addAction(QStringLiteral("Supprimer un groupe de personnel"));
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));

    pcPersonnel = new QTabWidget(this);
    pcPersonnel->setObjectName(QStringLiteral("pcPersonnel"));

    // "Informations générales"
    tsInformations = new QWidget(pcPersonnel);
    tsInformations->setObjectName(QStringLiteral("tsInformations"));
    auto *identification = new QGroupBox(QStringLiteral("Identification"), tsInformations);
    // The final true makes the field read-only: the identity is changed through the dialog, which
    // runs the checks on the name, the matricule and the group.
    edNom = SignaletiqueChamp("edNom", 0, identification, true);
    edPrenom = SignaletiqueChamp("edPrenom", 0, identification, true);
    edMatricule = SignaletiqueChamp("edMatricule", 0, identification, true);
    edCivilite = SignaletiqueChamp("edCivilite", 0, identification, true);
    auto *formId = new QFormLayout(identification);
    formId->addRow(QStringLiteral("Nom"), edNom);
    formId->addRow(QStringLiteral("Prénom"), edPrenom);
    formId->addRow(QStringLiteral("Matricule"), edMatricule);
    formId->addRow(QStringLiteral("Civilité"), edCivilite);
    auto *adresse = new QGroupBox(QStringLiteral("Adresse"), tsInformations);
    edAdresse = SignaletiqueChamp("edAdresse", 0, adresse, true);
    edNumero = SignaletiqueChamp("edNumero", 0, adresse, true);
    edBoite = SignaletiqueChamp("edBoite", 0, adresse);
    edCodePostal = SignaletiqueChamp("edCodePostal", 0, adresse, true);
    edLocalite = SignaletiqueChamp("edLocalite", 0, adresse, true);
    edPays = SignaletiqueChamp("edPays", 0, adresse, true);
    LieAColonne(edNom, QStringLiteral("PERSONNEL"), QStringLiteral("NOM"));
    LieAColonne(edPrenom, QStringLiteral("PERSONNEL"), QStringLiteral("PRENOM"));
    LieAColonne(edMatricule, QStringLiteral("PERSONNEL"), QStringLiteral("MATRICULE"));
    LieAColonne(edAdresse, QStringLiteral("PERSONNEL"), QStringLiteral("ADRESSE"));
    LieAColonne(edNumero, QStringLiteral("PERSONNEL"), QStringLiteral("NUMERO"));
    LieAColonne(edBoite, QStringLiteral("PERSONNEL"), QStringLiteral("NUM_BOITE"));
    LieAColonne(edCodePostal, QStringLiteral("PERSONNEL"), QStringLiteral("CODE_POSTAL"));
    LieAColonne(edLocalite, QStringLiteral("PERSONNEL"), QStringLiteral("LOCALITE"));
    auto *formAdr = new QFormLayout(adresse);
    formAdr->addRow(QStringLiteral("Adresse"), edAdresse);
    formAdr->addRow(QStringLiteral("N°"), edNumero);
    formAdr->addRow(QStringLiteral("Boîte"), edBoite);
    formAdr->addRow(QStringLiteral("Code Postal"), edCodePostal);
    formAdr->addRow(QStringLiteral("Localité"), edLocalite);
    formAdr->addRow(QStringLiteral("Pays"), edPays);
    auto *photo = new QGroupBox(QStringLiteral("Photo"), tsInformations);
    imgPhoto = new QLabel(photo);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setFixedSize(kSignaletiquePhotoLargeur, kSignaletiquePhotoHauteur);
    imgPhoto->setFrameShape(QFrame::Box);
    auto *layoutPhoto = new QVBoxLayout(photo);
    layoutPhoto->addWidget(imgPhoto);
    auto *repas = new QGroupBox(QStringLiteral("Gestion des repas"), tsInformations);
    cbRepasGratuit = new QCheckBox(QStringLiteral("Repas gratuit"), repas);
    cbRepasGratuit->setObjectName(QStringLiteral("cbRepasGratuit"));
    cbFacturer = new QCheckBox(QStringLiteral("Repas par facturation"), repas);
    cbFacturer->setObjectName(QStringLiteral("cbFacturer"));
    cbAccesTechnique = new QCheckBox(QStringLiteral("Accès technique de la borne de commande"), repas);
    cbAccesTechnique->setObjectName(QStringLiteral("cbAccesTechnique"));
    edNumeroCarte = SignaletiqueChamp("edNumeroCarte", 0, repas);
    LieAColonne(edNumeroCarte, QStringLiteral("PERSONNEL"), QStringLiteral("CODE_CARTE"));
    auto *rfid = new QLabel(repas);
    rfid->setObjectName(QStringLiteral("imgRfid"));
    rfid->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(24, 24));
    cmbTypeTarif = new QComboBox(repas);
    cmbTypeTarif->setObjectName(QStringLiteral("cmbTypeTarif"));
    // The order matters: the stored TypeTarif is the index plus 1.
    cmbTypeTarif->addItems({QStringLiteral("1er tarif"), QStringLiteral("2e tarif")});
    cmbService = new QComboBox(repas);
    cmbService->setObjectName(QStringLiteral("cmbService"));
    // Same rule as the tariff: index 0 is stored as service 1, index 1 as service 2.
    cmbService->addItems({QStringLiteral("Service du personnel N°1"), QStringLiteral("Service du personnel N°2")});
    edTelephone = SignaletiqueChamp("edTelephone", 0, repas);
    LieAColonne(edTelephone, QStringLiteral("PERSONNEL"), QStringLiteral("TELEPHONE_1"));
    auto *formRepas = new QFormLayout(repas);
    formRepas->addRow(cbRepasGratuit);
    formRepas->addRow(cbFacturer);
    formRepas->addRow(cbAccesTechnique);
    auto *ligneCarte = new QHBoxLayout;
    ligneCarte->addWidget(edNumeroCarte);
    ligneCarte->addWidget(rfid);
    formRepas->addRow(QStringLiteral("N° de carte :"), ligneCarte);
    formRepas->addRow(QStringLiteral("Tarif appliqué :"), cmbTypeTarif);
    formRepas->addRow(QStringLiteral("Service appliqué :"), cmbService);
    formRepas->addRow(QStringLiteral("Téléphone (SMS) :"), edTelephone);
    auto *grille = new QGridLayout(tsInformations);
    grille->addWidget(identification, 0, 0);
    grille->addWidget(photo, 0, 1);
    grille->addWidget(adresse, 1, 0);
    grille->addWidget(repas, 1, 1);
    // An empty third row takes the spare height, which keeps the four boxes at the top.
    grille->setRowStretch(2, 1);
    pcPersonnel->addTab(tsInformations, QStringLiteral("Informations générales"));

    // Placeholder tabs: sample values only, never shown.
    tsDonneesPersonnelles = SignaletiqueOngletVide(QStringLiteral("Date de naissance : 01/01/1980"), pcPersonnel);
    tsSituation = SignaletiqueOngletVide(QStringLiteral("Fonction : Professeur"), pcPersonnel);
    tsAbsences = SignaletiqueOngletVide(QStringLiteral("Absences : 0"), pcPersonnel);
    tsEvenements = SignaletiqueOngletVide(QStringLiteral("Évenements : aucun"), pcPersonnel);
    pcPersonnel->addTab(tsDonneesPersonnelles, QStringLiteral("Données personnelles"));
    pcPersonnel->addTab(tsSituation, QStringLiteral("Situation dans l'école"));
    pcPersonnel->addTab(tsAbsences, QStringLiteral("Absences"));
    pcPersonnel->addTab(tsEvenements, QStringLiteral("Évenements"));

    tsPointage = SignaletiqueOngletListe(lvPointage, "lvPointage",
                                         {QStringLiteral("Date pointage"), QStringLiteral("Scan début"),
                                          QStringLiteral("Scan fin"), QStringLiteral("Total du jour")},
                                         pcPersonnel);
    pcPersonnel->addTab(tsPointage, QStringLiteral("Pointage"));
    tsMenage = SignaletiqueOngletListe(
        lvMenage, "lvMenage",
        {QStringLiteral("Lien de parenté"), QStringLiteral("Nom"), QStringLiteral("Prénom"),
         QStringLiteral("Date de naissance"), QStringLiteral("A charge"), QStringLiteral("Handicape"),
         QStringLiteral("Allocation familliale"), QStringLiteral("Adresse"), QStringLiteral("Localite")},
        pcPersonnel);
    pcPersonnel->addTab(tsMenage, QStringLiteral("Ménage"));
    tsDiplomes = SignaletiqueOngletListe(lvDiplomes, "lvDiplomes",
                                         {QStringLiteral("Date d'obtention"), QStringLiteral("Libellé du diplôme"),
                                          QStringLiteral("Etablissement"), QStringLiteral("Langue"),
                                          QStringLiteral("Option philo"), QStringLiteral("Notes")},
                                         pcPersonnel);
    pcPersonnel->addTab(tsDiplomes, QStringLiteral("Diplômes"));

    // Not for display: it holds the rows, one for each card, from which ImprimeCartes feeds the
    // report.
    CartesTree = new QTreeWidget(this);
    CartesTree->setObjectName(QStringLiteral("CartesTree"));
    CartesTree->hide();

    auto *barre = new QHBoxLayout;
    barre->addWidget(btnPersonnel);
    barre->addWidget(btnTypePersonnel);
    barre->addStretch();
    auto *tout = new QVBoxLayout(this);
    tout->addWidget(lblTitre);
    tout->addLayout(barre);
    tout->addWidget(pcPersonnel, 1);

    connect(btnPersonnel, &QToolButton::clicked, this, &TFrmSignaletiquePersonnel::btnPersonnelLeftClick);
    connect(btnPersonnel, &QToolButton::customContextMenuRequested, this,
            &TFrmSignaletiquePersonnel::btnPersonnelRightClick);
    connect(btnTypePersonnel, &QToolButton::clicked, this, &TFrmSignaletiquePersonnel::btnTypePersonnelLeftClick);
    connect(btnTypePersonnel, &QToolButton::customContextMenuRequested, this,
            &TFrmSignaletiquePersonnel::btnTypePersonnelRightClick);
    connect(miModifierRepas, &QAction::triggered, this, &TFrmSignaletiquePersonnel::miModifierRepasClick);
    connect(miSupprimerRepas, &QAction::triggered, this, &TFrmSignaletiquePersonnel::miSupprimerRepasClick);
    connect(Annulerlarchivage1, &QAction::triggered, this, &TFrmSignaletiquePersonnel::Annulerlarchivage1Click);
    connect(MenuItem1, &QAction::triggered, this, &TFrmSignaletiquePersonnel::MenuItem1Click);
    connect(MenuItem2, &QAction::triggered, this, &TFrmSignaletiquePersonnel::MenuItem2Click);
    // clicked and activated come from the user only: a display writes nothing.
    connect(cbRepasGratuit, &QCheckBox::clicked, this, &TFrmSignaletiquePersonnel::cbRepasGratuitMouseUp);
    connect(cbFacturer, &QCheckBox::clicked, this, &TFrmSignaletiquePersonnel::cbFacturerMouseUp);
    connect(cbAccesTechnique, &QCheckBox::clicked, this, &TFrmSignaletiquePersonnel::cbAccesTechniqueMouseUp);
    connect(cmbTypeTarif, &QComboBox::activated, this, &TFrmSignaletiquePersonnel::cmbTypeTarifChange);
    connect(cmbService, &QComboBox::activated, this, &TFrmSignaletiquePersonnel::cmbServiceChange);
    // textEdited fires when the user types, not on setText, so displaying a member does not mark
    // the card number as edited.
    connect(edNumeroCarte, &QLineEdit::textEdited, this, [this] { m_carteEditee = true; });
    // Enter emits returnPressed and then editingFinished, so the exit handler is reached twice.
    // The first call clears m_carteEditee and the second finds nothing to do.
    connect(edNumeroCarte, &QLineEdit::returnPressed, this, &TFrmSignaletiquePersonnel::edNumeroCarteKeyDown);
    connect(edNumeroCarte, &QLineEdit::editingFinished, this, &TFrmSignaletiquePersonnel::edNumeroCarteExit);
    connect(edTelephone, &QLineEdit::editingFinished, this, &TFrmSignaletiquePersonnel::edTelephoneExit);

    // Comes last, when all the widgets that the messages of customEvent may update exist.
    RegisterMessageReceiver(this);
}

TFrmSignaletiquePersonnel::~TFrmSignaletiquePersonnel() = default;

// The positions are the ReportIndex that comes back to ImprimeCartes: 0 is the A4 sheet, 1 the
// badge. Both places have to change together.
const QStringList &TFrmSignaletiquePersonnel::PrintoutTitles()
{
    static const QStringList titres{QStringLiteral("Carte de membre du personnel (Xerox DocuCard A4)"),
                                    QStringLiteral("Carte de membre du personnel (Badge plastifié)")};
    return titres;
}

// Built on the first call and kept for the life of the program, which makes it possible to return
// a reference.
const QByteArray &TFrmSignaletiquePersonnel::CarteProfesseurXerox2018()
{
    static const QByteArray modele = SignaletiqueCarteModele(QStringLiteral("CarteProfesseurXerox2018"), true);
    return modele;
}

const QByteArray &TFrmSignaletiquePersonnel::CarteProfesseurBadge()
{
    static const QByteArray modele = SignaletiqueCarteModele(QStringLiteral("CarteProfesseurBadge"), false);
    return modele;
}

// Only records the two pointers; FormShow displays them later. The page does not own them and does
// not delete them.
void TFrmSignaletiquePersonnel::Init(TEcole *ecole, TPersonnel *membre)
{
    m_ecole = ecole;
    m_personnel = membre;
}

// The preparation runs on the first show. FormShow sets m_prepare itself, so showing the page
// again after it was hidden does not reload it or ask about the teachers a second time.
void TFrmSignaletiquePersonnel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_prepare)
        FormShow();
}

void TFrmSignaletiquePersonnel::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TFrmSignaletiquePersonnel::FormShow()
{
    m_prepare = true;
    pcPersonnel->setCurrentWidget(tsInformations);
    for (QWidget *onglet : {tsDonneesPersonnelles, tsSituation, tsAbsences, tsEvenements})
        pcPersonnel->setTabVisible(pcPersonnel->indexOf(onglet), false);
    // The clockings of the current year are loaded once, and only when the time clock is on.
    // FormClose releases them.
    if (GlobalParams.POINTEUSE && !m_pointages)
        m_pointages = std::make_unique<TPersonnelsPointeuses>(GlobalParams.ANNEE);
    pcPersonnel->setTabVisible(pcPersonnel->indexOf(tsPointage), GlobalParams.POINTEUSE);
    for (QWidget *onglet : {tsMenage, tsDiplomes})
        pcPersonnel->setTabVisible(pcPersonnel->indexOf(onglet), GlobalParams.PRJ_PERSO);
    AffichePersonnel();
    // Has to follow the loading above, since the Pointage tab is filled from m_pointages.
    if (m_personnel)
        RemplitOnglets();
    // Last, because it may open a dialog over the page, which is then already filled.
    if (m_ecole)
        LieProfesseurs();
}

// The staff tree belongs to the main window, not to this page, so it is hidden rather than
// deleted. RegisterSignaletiquePersonnelCommand shows it again.
void TFrmSignaletiquePersonnel::FormClose()
{
    if (TFrmMain *main = TFrmMain::Instance())
        main->tvPersonnel->hide();
    m_pointages.reset();
}

void TFrmSignaletiquePersonnel::VideInformations()
{
    for (QLineEdit *e : {edNom, edPrenom, edMatricule, edCivilite, edAdresse, edNumero, edCodePostal, edLocalite,
                         edPays, edBoite, edNumeroCarte, edTelephone})
        e->clear();
    // The card field has just been emptied by code; without this, leaving it could store an empty
    // number.
    m_carteEditee = false;
}

// Copies the member to the widgets and saves nothing. It also serves to bring the page back to the
// stored values after a dialog, cancelled or not.
void TFrmSignaletiquePersonnel::AffichePersonnel()
{
    const TPersonnel *p = m_personnel;
    if (!p) {
        VideInformations();
        return;
    }
    edNom->setText(p->Nom);
    edPrenom->setText(p->Prenom);
    edMatricule->setText(p->Matricule);
    edAdresse->setText(p->Adresse);
    edNumero->setText(p->Numero);
    edCodePostal->setText(p->CodePostal);
    edLocalite->setText(p->Localite);
    const QStringList &civilites = SignaletiqueCivilites();
    // A number outside the list shows as blank instead of reading past its end.
    edCivilite->setText(p->Civilite >= 0 && p->Civilite < civilites.size() ? civilites[p->Civilite] : QString());
    edPays->setText(p->CodePays);
    edBoite->setText(p->NumBoite);
    edTelephone->setText(p->Telephone1);
    cbRepasGratuit->setChecked(p->RepasGratuit);
    cbFacturer->setChecked(p->Facturer);
    cbAccesTechnique->setChecked(p->AccesBorneTech);
    edNumeroCarte->setText(p->CodeCarte);
    // The field now holds the stored number, so leaving it without typing must not write it back.
    m_carteEditee = false;
    // Stored values 1 and 2 become indexes 0 and 1, the reverse of cmbTypeTarifChange.
    if (p->TypeTarif == 1 || p->TypeTarif == 2)
        cmbTypeTarif->setCurrentIndex(p->TypeTarif - 1);
    if (p->NumService == 1 || p->NumService == 2)
        cmbService->setCurrentIndex(p->NumService - 1);
    QImage photo;
    // Without the else branch, the previous member's photo would stay on show for one who has
    // none.
    if (p->Id > 0 && p->GetPhoto(photo))
        imgPhoto->setPixmap(QPixmap::fromImage(SignaletiquePhotoCadre(photo)));
    else
        imgPhoto->clear();
}

// Refills the three lists from nothing for the member on display. FormShow and a new selection
// call it.
void TFrmSignaletiquePersonnel::RemplitOnglets()
{
    TPersonnel *p = m_personnel;
    if (!p)
        return;
    lvPointage->clear();
    if (GlobalParams.POINTEUSE && m_pointages) {
        // m_pointages holds the clockings of the whole staff, so each display goes through all of
        // them and keeps this member's.
        for (int i = 0; i < m_pointages->Count(); ++i) {
            const TPersonnelPointeuse *r = m_pointages->GetItem(i);
            if (r->PERSONNEL_ID != p->Id)
                continue;
            auto *ligne = new QTreeWidgetItem(lvPointage);
            ligne->setText(colDate, r->DATE_POINTAGE.ToDate().toString(QStringLiteral("dd/MM/yyyy")));
            // A zero time stands for a scan that did not take place, and its cell stays blank.
            if (!r->TIME_DEBUT.IsZero())
                ligne->setText(colDebut, r->TIME_DEBUT.ToDateTime().time().toString(QStringLiteral("HH:mm:ss")));
            if (!r->TIME_FIN.IsZero()) {
                ligne->setText(colFin, r->TIME_FIN.ToDateTime().time().toString(QStringLiteral("HH:mm:ss")));
                // The same date is given as both start and end, so the figure is for the day and
                // not for the pair: two finished pairs of one day show the same total. A pair
                // without an end shows none.
                ligne->setText(colTotal, FormatDureeTravail(
                                             m_pointages->SumWorkedTime(p->Id, r->DATE_POINTAGE, r->DATE_POINTAGE)));
            }
        }
    }
    lvMenage->clear();
    lvDiplomes->clear();
    // Tested after both lists are cleared, so no row of an earlier member can remain.
    if (!GlobalParams.PRJ_PERSO)
        return;
    if (TInfosFamilles *famille = p->GetInfosFamilles())
        for (int i = 0; i < famille->Count(); ++i) {
            auto *ligne = new QTreeWidgetItem(lvMenage);
            ligne->setText(0, famille->GetItem(i)->NOM);
            ligne->setText(1, famille->GetItem(i)->PRENOM);
        }
    if (TMdpDiplomes *diplomes = p->GetDiplomes())
        for (int i = 0; i < diplomes->Count(); ++i) {
            const TMdpDiplome *d = diplomes->GetItem(i);
            // A diploma recorded from a complementary diploma only shows that one's label.
            const QString libelle = d->Diplome ? d->Diplome->LIBELLE_VARIANTE
                                    : d->DiplomeComplementaire ? d->DiplomeComplementaire->LIBELLE
                                                               : QString();
            auto *ligne = new QTreeWidgetItem(lvDiplomes);
            ligne->setText(0, libelle);
        }
}

// Adds a member tied to the teacher but does not save it, so that the callers can create several
// and save once. ProfId is what makes ExisteProfId recognise the teacher the next time. m_ecole
// must not be null.
TPersonnel *TFrmSignaletiquePersonnel::CreePersonnelProfesseur(const TProfesseur &professeur)
{
    TPersonnels *liste = m_ecole->GetPersonnels();
    auto *p = new TPersonnel;
    p->Ecole = m_ecole;
    p->Nom = professeur.NOM;
    p->Prenom = professeur.PRENOM;
    p->TypePersonnel = professeur.FLG_FONDAMENTAL ? kSignaletiqueGroupeFondamental : kSignaletiqueGroupeProfesseurs;
    p->ProfId = professeur.Id;
    return liste->Add(p);
}

// Looks for teachers who have no staff member yet and creates or ties one for each. FormShow calls
// it after checking m_ecole, which is used here without a test.
void TFrmSignaletiquePersonnel::LieProfesseurs()
{
    TPersonnels *liste = m_ecole->GetPersonnels();
    TProfesseurs *profs = m_ecole->GetProfesseurs();
    QList<TProfesseur *> nonLies;
    for (int i = 0; i < profs->Count(); ++i) {
        TProfesseur *prof = profs->GetItem(i);
        // A teacher is kept if not obsolete, if its id is above 0, and if no member of the list
        // carries that id.
        if (!prof->OBSOLETE && prof->Id > 0 && !liste->ExisteProfId(prof->Id))
            nonLies << prof;
    }
    if (nonLies.isEmpty())
        return;
    // With an empty staff list there is no one to tie a teacher to, so all are created without a
    // question.
    if (liste->Count() == 0) {
        for (const TProfesseur *prof : nonLies)
            CreePersonnelProfesseur(*prof);
        liste->Save();
        MarqueBornes();
        ReconstruitArbre(nullptr, nullptr);
        return;
    }
    // One question for all of them, however many the attribution module added.
    TFrmLiaisonProf dialogue(nonLies, *liste, this);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    const QList<TFrmLiaisonProf::Choix> choix = dialogue.ChoixRetenus();
    if (choix.isEmpty())
        return;
    // Ends up as the last member handled, which the rebuilt tree is asked to select.
    TPersonnel *dernier = nullptr;
    bool cree = false;
    for (const TFrmLiaisonProf::Choix &c : choix) {
        if (c.Membre) {
            c.Membre->ProfId = c.Professeur->Id;
            dernier = liste->Add(c.Membre); // marks it changed
        } else {
            dernier = CreePersonnelProfesseur(*c.Professeur);
            cree = true;
        }
    }
    // One save covers all the choices made in the dialog.
    liste->Save();
    // Tying a teacher to an existing member adds nobody, so the kiosks are marked only when a
    // member was created.
    if (cree)
        MarqueBornes();
    ReconstruitArbre(dernier, nullptr);
}

// Writes the current member after a handler has changed it. The callers check m_personnel
// beforehand, as it is used here without a test.
void TFrmSignaletiquePersonnel::SauveMembre()
{
    TPersonnels *liste = m_ecole->GetPersonnels();
    liste->Add(m_personnel); // marks it changed
    liste->Save();
}

// Called each time this page has created a member, by the dialog or from a teacher; a change to an
// existing member does not call it.
void TFrmSignaletiquePersonnel::MarqueBornes()
{
    TRepasMachines machines;
    machines.MarqueNouveauPersonnel();
}

// Null pointers are passed on as id 0, meaning nothing to select. Whether archived members appear
// follows the program-wide setting. Without a main window nothing happens.
void TFrmSignaletiquePersonnel::ReconstruitArbre(TPersonnel *membre, TPersonnelType *groupe)
{
    if (TFrmMain *main = TFrmMain::Instance())
        main->BuildStaffTree(membre ? membre->Id : 0, groupe ? groupe->Id : 0, GlobalVar.AfficherPersonnelArchive);
}

// Opens the menu 15 pixels under the button. popup returns at once, so the caller does not wait
// for the choice.
void TFrmSignaletiquePersonnel::AfficheMenu(QMenu *menu, QToolButton *bouton)
{
    menu->popup(bouton->mapToGlobal(QPoint(1, bouton->height() + 15)));
}

// A null member asks for an addition; the menu's entry passes the current member instead.
void TFrmSignaletiquePersonnel::btnPersonnelLeftClick()
{
    EditePersonnel(nullptr);
}

// The same menu serves every member, so the entry that cancels archiving is shown or hidden again
// at each opening, according to the current one.
void TFrmSignaletiquePersonnel::btnPersonnelRightClick()
{
    const bool archive = m_personnel && m_personnel->Archiver;
    miSeparateurArchivage->setVisible(archive);
    Annulerlarchivage1->setVisible(archive);
    AfficheMenu(pmPersonnel, btnPersonnel);
}

void TFrmSignaletiquePersonnel::btnTypePersonnelLeftClick()
{
    EditeTypePersonnel(nullptr);
}

void TFrmSignaletiquePersonnel::btnTypePersonnelRightClick()
{
    AfficheMenu(pmTypePersonnel, btnTypePersonnel);
}

void TFrmSignaletiquePersonnel::miModifierRepasClick()
{
    if (!m_personnel) {
        ShowWarning(QStringLiteral("Veuillez sélectionnez un membre du personnel."));
        return;
    }
    EditePersonnel(m_personnel);
}

// Adds a member when membre is null, otherwise edits it. The dialog has already refused a missing
// group or a matricule in use, so the values go straight to AddOrUpdate.
void TFrmSignaletiquePersonnel::EditePersonnel(TPersonnel *membre)
{
    if (!m_ecole)
        return;
    TFrmAjoutPersonnel dialogue(membre, m_ecole, m_typePersonnel, this);
    if (ShowModal(dialogue) == QDialog::Accepted) {
        TPersonnels *liste = m_ecole->GetPersonnels();
        TPersonnelType *groupe = dialogue.Groupe();
        // Read before AddOrUpdate replaces it; the test on the teachers' group below needs the
        // former value.
        const int ancienGroupe = membre ? membre->TypePersonnel : 0;
        TPersonnel *p = liste->AddOrUpdate(membre, dialogue.edNom->text(), dialogue.cmbCivilite->currentIndex(),
                                           groupe->Id, dialogue.CodePays(), dialogue.edBoite->text(),
                                           dialogue.edCodePostal->text(), dialogue.edMatricule->text(),
                                           dialogue.edLocalite->text(), dialogue.edNumero->text(),
                                           dialogue.edRue->text(), dialogue.edPrenom->text());
        if (!membre)
            MarqueBornes();
        // A null photo means that the dialog held none, and the member's photo is then left alone.
        if (!dialogue.Photo().isNull())
            p->SetPhoto(SignaletiquePhotoCadre(dialogue.Photo()));
        // An existing member who enters group 1 needs a record among the teachers too. Going from
        // another group to 1 creates one, staying in 1 does not. A new member cannot come here, as
        // the dialog refuses group 1 for additions.
        if (membre && ancienGroupe != kSignaletiqueGroupeProfesseurs && p->TypePersonnel == kSignaletiqueGroupeProfesseurs) {
            TProfesseurs *profs = m_ecole->GetProfesseurs();
            auto *prof = new TProfesseur;
            prof->NOM = p->Nom;
            prof->PRENOM = p->Prenom;
            profs->Add(prof);
            // The teacher is saved before its Id is copied into ProfId. The member is then saved a
            // second time, to record that link.
            profs->Save();
            p->ProfId = prof->Id;
            liste->Add(p);
            liste->Save();
        }
        // Makes a newly added member the current one, so the display below and the next menu
        // command apply to it.
        m_personnel = p;
        ReconstruitArbre(p, groupe);
    }
    // Also runs after a cancel, which brings back the values of the current member.
    AffichePersonnel();
}

// Deletes the member only if nothing depends on it. With meals or meal payments recorded, or in
// group 1, the member is archived instead and the record stays. The message to the user is the
// same in each case.
void TFrmSignaletiquePersonnel::miSupprimerRepasClick()
{
    TPersonnel *p = m_personnel;
    if (!p || !m_ecole) {
        ShowWarning(QStringLiteral("Veuillez sélectionnez un membre du personnel."));
        return;
    }
    if (!ConfirmDeletion())
        return;
    TPersonnels *liste = m_ecole->GetPersonnels();
    {
        // The block limits the life of the transaction: it is over before the tree is rebuilt. The
        // saves inside go through SaveDansTransaction, and Commit is the last step.
        TSaveTransaction transaction;
        transaction.Track(*liste);
        bool archive = false;
        if (p->HasRepas()) {
            p->Archiver = true;
            liste->Add(p);
            SaveDansTransaction(*liste);
            archive = true;
        }
        // Tested even if the meals already led to archiving; a member with both is simply archived
        // again, within the same transaction.
        if (p->HasPaiementsRepas()) {
            p->Archiver = true;
            liste->Add(p);
            SaveDansTransaction(*liste);
            archive = true;
        }
        // Reached with neither meals nor payments. A member of group 1 is still archived; someone
        // of any other group is really deleted.
        if (!archive) {
            if (p->TypePersonnel == kSignaletiqueGroupeProfesseurs) {
                p->Archiver = true;
                liste->Add(p);
            } else
                liste->Delete(p);
            SaveDansTransaction(*liste);
        }
        transaction.Commit();
    }
    // The object may just have been deleted, so the pointer is dropped before anything else can
    // read it. AffichePersonnel then empties the fields.
    m_personnel = nullptr;
    ReconstruitArbre(nullptr, nullptr);
    AffichePersonnel();
}

void TFrmSignaletiquePersonnel::Annulerlarchivage1Click()
{
    if (!m_personnel || !m_ecole)
        return;
    m_personnel->Archiver = false;
    SauveMembre();
    // The page goes back to no selection, as after a deletion, and the tree is rebuilt without a
    // member to select.
    m_personnel = nullptr;
    ReconstruitArbre(nullptr, nullptr);
    AffichePersonnel();
}

// Shared by addition (null groupe) and modification. Cancelling leaves the group as it was, since
// its fields are set only after acceptance.
void TFrmSignaletiquePersonnel::EditeTypePersonnel(TPersonnelType *groupe)
{
    if (!m_ecole)
        return;
    TPersonnelsTypes *types = m_ecole->GetPersonnelsTypes();
    TFrmAjoutTypePersonnel dialogue(types, groupe, this);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    // A new group is created only once the dialog is accepted, then handed over to the list by
    // Add.
    TPersonnelType *t = groupe ? groupe : new TPersonnelType;
    t->LIBELLE = dialogue.edLibelle->text().trimmed();
    t->FLG_EXTERNE = dialogue.cbExterne->isChecked();
    types->Add(t); // new, or marked changed
    types->Save();
    // Passes the current member as well, so the rebuilt tree can find both again.
    ReconstruitArbre(m_personnel, t);
}

void TFrmSignaletiquePersonnel::MenuItem1Click()
{
    if (!m_typePersonnel) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un type de personnel"));
        return;
    }
    EditeTypePersonnel(m_typePersonnel);
}

void TFrmSignaletiquePersonnel::MenuItem2Click()
{
    TPersonnelType *groupe = m_typePersonnel;
    if (!groupe || !m_ecole) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un groupe de personnel"));
        return;
    }
    // The teachers' groups are refused first, whether or not they have members. Only after this
    // test and the next one is the user asked to confirm.
    if (SignaletiqueGroupeFixe(groupe->Id)) {
        ShowWarning(QStringLiteral("Ce groupe de personnel ne peux être supprimé"));
        return;
    }
    TPersonnelsTypes *types = m_ecole->GetPersonnelsTypes();
    // The rows, archived members included, not only the members loaded.
    if (types->IsUtilise(groupe)) {
        ShowWarning(QStringLiteral("Ce groupe contient des membres du personnel"));
        return;
    }
    if (!ConfirmDeletion())
        return;
    {
        TSaveTransaction transaction;
        transaction.Track(*types);
        types->Delete(groupe);
        SaveDansTransaction(*types);
        transaction.Commit();
    }
    // The group no longer exists, so the pointer must not reach the next menu command. The current
    // member is kept.
    m_typePersonnel = nullptr;
    ReconstruitArbre(m_personnel, nullptr);
}

void TFrmSignaletiquePersonnel::cbRepasGratuitMouseUp()
{
    if (!m_personnel) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un membre du personnel"));
        cbRepasGratuit->setChecked(false);
        return;
    }
    // Free meals and invoiced meals exclude each other. The click is undone and nothing is saved;
    // setChecked does not emit clicked, so this handler is not called again.
    if (cbRepasGratuit->isChecked() && cbFacturer->isChecked()) {
        ShowWarning(QStringLiteral("Le membre du personnel ne peux pas avoir les repas gratuits si il est facturé."));
        cbRepasGratuit->setChecked(false);
        return;
    }
    m_personnel->RepasGratuit = cbRepasGratuit->isChecked();
    SauveMembre();
}

void TFrmSignaletiquePersonnel::cbFacturerMouseUp()
{
    if (!m_personnel) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un membre du personnel"));
        cbFacturer->setChecked(false);
        return;
    }
    // The same exclusion seen from the other box: the one just clicked is undone, the one already
    // set is kept.
    if (cbFacturer->isChecked() && cbRepasGratuit->isChecked()) {
        ShowWarning(QStringLiteral(
            "Le membre du personnel ne peux pas travailler en facturation si il possède les repas gratuits."));
        cbFacturer->setChecked(false);
        return;
    }
    m_personnel->Facturer = cbFacturer->isChecked();
    SauveMembre();
}

// This right is independent of the two meal options, so it is saved without looking at them.
void TFrmSignaletiquePersonnel::cbAccesTechniqueMouseUp()
{
    if (!m_personnel) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un membre du personnel"));
        cbAccesTechnique->setChecked(false);
        return;
    }
    m_personnel->AccesBorneTech = cbAccesTechnique->isChecked();
    SauveMembre();
}

void TFrmSignaletiquePersonnel::cmbTypeTarifChange()
{
    if (!m_personnel || cmbTypeTarif->currentIndex() < 0)
        return;
    // Index 0 is stored as tariff 1 and index 1 as tariff 2.
    m_personnel->TypeTarif = cmbTypeTarif->currentIndex() + 1;
    SauveMembre();
}

void TFrmSignaletiquePersonnel::cmbServiceChange()
{
    if (!m_personnel || cmbService->currentIndex() < 0)
        return;
    // Same shift as the tariff: "Service du personnel N°2", at index 1, is stored as 2.
    m_personnel->NumService = cmbService->currentIndex() + 1;
    SauveMembre();
}

// Acts only when the user has typed in the field since the last display. The number goes through
// SetCodeCarte, not SauveMembre, because it can be refused with an exception.
void TFrmSignaletiquePersonnel::edNumeroCarteExit()
{
    if (!m_personnel || !m_carteEditee)
        return;
    // Cleared before the attempt: the warning takes the focus away from the field, which may call
    // this handler again, and the second call must find nothing to do.
    m_carteEditee = false;
    try {
        m_personnel->SetCodeCarte(edNumeroCarte->text());
    } catch (const Exception &e) {
        // Another workstation's number, or none: the field shows what is stored.
        ShowWarning(e.Message());
        // Reads the stored number back into the member first, so that the member and the field
        // agree after a refusal.
        m_personnel->RelitCodeCarte();
        edNumeroCarte->setText(m_personnel->CodeCarte);
    }
}

void TFrmSignaletiquePersonnel::edNumeroCarteKeyDown()
{
    edNumeroCarteExit();
}

void TFrmSignaletiquePersonnel::edTelephoneExit()
{
    if (!m_personnel)
        return;
    m_personnel->Telephone1 = edTelephone->text();
    SauveMembre();
}

// Tells the windows which cards can be printed, with the current member as the suggested one, or 0
// if there is none. The answer comes back to customEvent as MSG_CHOIX_IMPRESSION and goes to
// ImprimeCartes.
void TFrmSignaletiquePersonnel::OffrirImpression()
{
    TPrintOfferMessage offre;
    offre.Reports = PrintoutTitles();
    offre.ChooseStaff = true;
    offre.SelectedId = m_personnel ? m_personnel->Id : 0;
    offre.Sender = this;
    SendToAllWindows(offre);
}

void TFrmSignaletiquePersonnel::ImprimeCartes(const TPrintChoiceMessage &choix)
{
    // The index comes from a message, and just two models exist, 0 and 1.
    if (!m_ecole || choix.ReportIndex < 0 || choix.ReportIndex > 1)
        return;
    const QByteArray &modele = choix.ReportIndex == 0 ? CarteProfesseurXerox2018() : CarteProfesseurBadge();
    QList<TPersonnel *> membres;
    // The selection may hold objects of other kinds; dynamic_cast gives null for those and they
    // are passed over.
    for (const auto &ligne : choix.Selection)
        if (auto *p = dynamic_cast<TPersonnel *>(ligne.second))
            membres << p;
    // Removes the rows of the previous printing, which would otherwise be printed again.
    CartesTree->clear();
    TRapport rapport(QStringLiteral("Carte Personnel"), modele, CartesTree);
    rapport.SetVariable(QStringLiteral("AnneeScolaire"), m_ecole->GetLibelleAnneeScolaire());
    rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    // Looked for in advance so as to give a single warning for the whole selection, however many
    // members have no matricule.
    const bool sansMatricule = std::any_of(membres.cbegin(), membres.cend(),
                                           [](const TPersonnel *p) { return p->GetMatriculeNettoye().isEmpty(); });
    if (sansMatricule)
        ShowWarning(QStringLiteral("Attention certains professeurs ne possèdent pas de matricule et ceux-ci ne seront "
                                   "pas imprimé."));
    TPersonnelsTypes *types = m_ecole->GetPersonnelsTypes();
    for (TPersonnel *p : membres) {
        const TPersonnelType *groupe = types->FindById(p->TypePersonnel);
        // Leaves out a member whose group cannot be found or who has no matricule to put in the
        // bar code. Nothing has been added at this point, neither row nor photo.
        if (!groupe || p->GetMatriculeNettoye().isEmpty())
            continue;
        QTreeWidgetItem *noeud = AddReportItem(CartesTree, nullptr, p->Nom);
        SetReportItemField(noeud, QStringLiteral("Nom"), p->Nom);
        SetReportItemField(noeud, QStringLiteral("Prenom"), p->Prenom);
        SetReportItemField(noeud, QStringLiteral("Matricule"), p->Matricule);
        SetReportItemField(noeud, QStringLiteral("MatriculeStandardiser"), p->GetMatriculeNettoye());
        // An external group prints its own label in capitals, "Stagiaire" giving "STAGIAIRE";
        // everyone else is printed as a member of the staff.
        SetReportItemField(noeud, QStringLiteral("LibelleMembre"),
                           groupe->FLG_EXTERNE ? UpperCaseAccented(groupe->LIBELLE)
                                               : QStringLiteral("MEMBRE DU PERSONNEL"));
        QImage photo;
        if (p->Id > 0)
            p->GetPhoto(photo);
        // Called even with a null image: each row adds exactly one photo, so the n-th photo
        // belongs to the n-th card.
        rapport.AddPhoto(photo);
    }
    rapport.ShowReport();
}

// Entry point of the messages from the other windows. The cast is made before the type is known,
// so message may be read only under the types handled here.
void TFrmSignaletiquePersonnel::customEvent(QEvent *event)
{
    auto *message = static_cast<TWindowMessage *>(event);
    switch (static_cast<int>(event->type())) {
    case MSG_PERSONNEL_SELECTIONNE:
        // A null selection still replaces the pointer, so the commands that need a member ask for
        // one; the display is refreshed for a real member only.
        m_personnel = message->WParamAs<TPersonnel>();
        if (m_personnel) {
            AffichePersonnel();
            RemplitOnglets();
        }
        break;
    // Only remembers the group: it serves the group menu and preselects the group when a member is
    // added.
    case MSG_GROUPE_PERSONNEL_SELECTIONNE:
        m_typePersonnel = message->WParamAs<TPersonnelType>();
        break;
    case MSG_IMPRESSION:
        OffrirImpression();
        break;
    case MSG_CHOIX_IMPRESSION:
        if (const TPrintChoiceMessage *choix = TPrintChoiceMessage::FromEvent(event))
            ImprimeCartes(*choix);
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

// Adds the page to the commands of the "Personnel" module. The page itself is created when the
// command is run.
void RegisterSignaletiquePersonnelCommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Personnel")));
    command.ObjectName = QStringLiteral("btnSignaletiquePersonnel");
    command.Caption = QStringLiteral("Signalétique des membres du personnel");
    command.Action = [](TFrmMain &main) {
        // A false result means that the page was not docked, and the main window is left as it is.
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmSignaletiquePersonnel(parent); }, 0))
            return;
        // The docked form is asked for by its type; the action stops if it is not this page.
        auto *form = qobject_cast<TFrmSignaletiquePersonnel *>(main.DockedForm());
        if (!form)
            return;
        main.tvPersonnel->show();
        // Must come before show(), whose first call runs FormShow on the school and member set
        // here. The member is taken from the row current in the staff tree.
        form->Init(main.Ecole(), NodePersonnel(main.tvPersonnel->currentItem()));
        form->show();
    };
    RegisterModuleCommand(std::move(command));
}
