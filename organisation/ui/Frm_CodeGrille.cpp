/*
 * Lets the user browse and edit the GRILLE rows, with a list on top and tabbed controls below that
 * show the current row. The rows stay in DataModule1's shared queries, and the query's state
 * (browse, edit or insert) decides what the controls allow. The toolbar's messages arrive in
 * customEvent and start the edit, save, delete and cancel methods; a save goes from the controls
 * into the row, through the checks, then to Post and a reopened query. After a change of state or
 * row, the code has to refresh the controls, their read-only look and the list itself. FormShow
 * must run after construction to load data and set the archive filters, and FormClose takes those
 * filters off again.
 */
#include "organisation/ui/Frm_CodeGrille.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/base/Messages.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TQuery.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kGrilleClasse = QStringLiteral("CLASSE_CODE");
const QString kGrilleCode = QStringLiteral("GRILLE_CODE");
const QString kGrilleObsolete = QStringLiteral("OBSOLETE");
// The key columns for Locate, in the order in which the callers build their value lists: class
// first, then grid code.
const QString kGrilleCle = QStringLiteral("CLASSE_CODE;GRILLE_CODE");
// Column 0 of a list item carries the whole row key: the class code under Qt::UserRole and the
// grid code under this role.
constexpr int kRoleGrilleCode = Qt::UserRole + 1;

// The row stores the position in this list, not the text, so the order is part of the data: an
// entry inserted in the middle would change the meaning of rows already saved. The blank first
// entry is position 0, which is distinct from NULL.
const char16_t *const kOptionsSpecifiques[] = {
    u"",
    u"Agent/Agente technique de la nature et des forêts",
    u"Assistant/Assistante aux métiers de la prévention de la sécurité",
    u"Gestionnaire des ressources naturelles et forestières",
    u"Ouvrier qualifié / Ouvrière qualifée en agriculture",
    u"Ouvrier qualifié / Ouvrière qualifée en horticulture",
    u"Technicien/Technicienne en agriculture",
    u"Technicien/Technicienne en agroéquipement",
    u"Technicien/Technicienne en horticulture",
};

// Archived rows (and archived class codes) are hidden unless asked for.
bool GrilleNonArchivee(TQuery &q)
{
    // A NULL counts as not archived, and anything other than NULL or "0" hides the row. The same
    // test filters both TBLGRILLE and TBLCLASSE, so both need an OBSOLETE column.
    const TField &obsolete = q.FieldByName(kGrilleObsolete);
    return obsolete.IsNull() || obsolete.AsString() == QLatin1String("0");
}

QColor GrilleCouleurLecture()
{
    return QColor(0xC0, 0xC0, 0xC0);
}

// Writes a value only when it differs from the row's, so that an unchanged
// control leaves its column alone; an empty value is NULL.
void GrillePose(TQuery &q, const QString &name, const QVariant &value)
{
    TField &f = q.FieldByName(name);
    // An invalid variant and an empty string both mean NULL; a number 0 does not, so unchecked
    // flags are stored as 0.
    const bool vide = !value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
    if (vide) {
        if (!f.IsNull())
            f.Clear();
        return;
    }
    // Values are compared as text: if the row reads "12" and the user types "012", GrilleEntier
    // gives 12, the texts match and the column is not touched. A NULL column is tested separately,
    // so it does receive a value such as 0.
    if (f.IsNull() || f.AsString() != value.toString())
        f.SetValue(value);
}

// Text that is not a whole number gives an invalid variant, which GrillePose writes as NULL. That
// covers an empty box and also a lone "-", which the validator lets through as unfinished input.
QVariant GrilleEntier(const QLineEdit *edit)
{
    bool ok = false;
    const qlonglong n = edit->text().trimmed().toLongLong(&ok);
    return ok ? QVariant(n) : QVariant();
}

// No selection (-1) becomes NULL, while the blank first entry is stored as 0. AfficheLigne
// reverses this by turning NULL back into -1.
QVariant GrilleIndex(const QComboBox *combo)
{
    return combo->currentIndex() >= 0 ? QVariant(qlonglong(combo->currentIndex())) : QVariant();
}

QLineEdit *GrilleEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // A length of 0 means that no limit is set here.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QLineEdit *GrilleEditEntier(QWidget *parent, const char *name)
{
    QLineEdit *edit = GrilleEdit(parent, name, 10);
    // The validator is a child of the edit, so Qt deletes it along with the edit.
    edit->setValidator(new QIntValidator(edit));
    return edit;
}

// The grouped-option code: its four digits typed as text, leading zeros kept.
QLineEdit *GrilleEditCodeOption(QWidget *parent, const char *name)
{
    QLineEdit *edit = GrilleEdit(parent, name, 4);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), edit));
    return edit;
}

QCheckBox *GrilleCase(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

// Builds and connects the controls without reading any data; the lists and values appear once
// FormShow has run.
TFrmCodeGrille::TFrmCodeGrille(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmCodeGrille"));
    setWindowTitle(QStringLiteral("Gestion des Codes Grille"));
    auto *principal = new QVBoxLayout(this);
    lblTitre = new QLabel(QStringLiteral("Gestion des Codes Grille"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont titre = lblTitre->font();
    titre.setBold(true);
    titre.setPointSize(titre.pointSize() + 4);
    lblTitre->setFont(titre);
    principal->addWidget(lblTitre);

    DBGridGrille = new QTreeWidget(this);
    DBGridGrille->setObjectName(QStringLiteral("DBGridGrille"));
    DBGridGrille->setRootIsDecorated(false);
    DBGridGrille->setUniformRowHeights(true);
    DBGridGrille->setHeaderLabels({QStringLiteral("Classe"), QStringLiteral("Grille"),
                                   QStringLiteral("Orientation - libellé court"),
                                   QStringLiteral("Orientation - libellé officiel")});
    DBGridGrille->setColumnWidth(0, 80);
    DBGridGrille->setColumnWidth(1, 110);
    DBGridGrille->setColumnWidth(2, 260);
    principal->addWidget(DBGridGrille, 1);

    cbAfficheGrilleArchivee = GrilleCase(this, "cbAfficheGrilleArchivee", QStringLiteral("Afficher les grilles archivées"));
    principal->addWidget(cbAfficheGrilleArchivee);

    pgControl = new QTabWidget(this);
    pgControl->setObjectName(QStringLiteral("pgControl"));
    tsGeneral = new QWidget(pgControl);
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    tsEtnic = new QWidget(pgControl);
    tsEtnic->setObjectName(QStringLiteral("tsEtnic"));
    tsSpecialise = new QWidget(pgControl);
    tsSpecialise->setObjectName(QStringLiteral("tsSpecialise"));
    pgControl->addTab(tsGeneral, QStringLiteral("Général"));
    pgControl->addTab(tsEtnic, QStringLiteral("Etnic"));
    pgControl->addTab(tsSpecialise, QStringLiteral("Spécialisé"));
    principal->addWidget(pgControl);

    // "Général"
    auto *general = new QFormLayout(tsGeneral);
    cmbClasse = new QComboBox(tsGeneral);
    cmbClasse->setObjectName(QStringLiteral("cmbClasse"));
    general->addRow(QStringLiteral("Code Classe:"), cmbClasse);
    edtGrille = GrilleEdit(tsGeneral, "edtGrille", 0);
    general->addRow(QStringLiteral("Code Grille:"), edtGrille);
    edtDescriptif = GrilleEdit(tsGeneral, "edtDescriptif", 0);
    general->addRow(QStringLiteral("Libellé court:"), edtDescriptif);
    auto *ligneOfficiel = new QHBoxLayout;
    edtLibelleOfficiel = GrilleEdit(tsGeneral, "edtLibelleOfficiel", 0);
    ciAfficheInformation = new QPushButton(QStringLiteral("Aide"), tsGeneral);
    ciAfficheInformation->setObjectName(QStringLiteral("ciAfficheInformation"));
    ligneOfficiel->addWidget(edtLibelleOfficiel, 1);
    ligneOfficiel->addWidget(ciAfficheInformation);
    general->addRow(QStringLiteral("Libellé officiel:"), ligneOfficiel);
    // The help panel sits inside the form layout and starts hidden; the "Aide" button toggles it
    // and "Fermer" hides it.
    pnlAide = new QFrame(tsGeneral);
    pnlAide->setObjectName(QStringLiteral("pnlAide"));
    pnlAide->setFrameShape(QFrame::StyledPanel);
    auto *aide = new QVBoxLayout(pnlAide);
    lblAide = new QLabel(pnlAide);
    lblAide->setObjectName(QStringLiteral("lblAide"));
    lblAide->setWordWrap(true);
    lblAide->setText(QStringList{QStringLiteral("Si le libellé officiel doit contenir le détail du cours de langue, "
                                                "placez la balise [LM1], [LM2] ou [LM3] à l'endroit où vous "
                                                "souhaitez faire apparaître le choix de langue."),
                                 QStringLiteral("Exemple :"), QStringLiteral("Langue moderne 1 [LM1] (4), Sciences (2)"),
                                 QStringLiteral("aura pour résultat à l'impression de vos documents :"),
                                 QStringLiteral("Langue moderne 1 Anglais (4), Sciences (2)")}
                         .join(QLatin1Char('\n')));
    CoolHint2KButton1 = new QPushButton(QStringLiteral("Fermer"), pnlAide);
    CoolHint2KButton1->setObjectName(QStringLiteral("CoolHint2KButton1"));
    aide->addWidget(lblAide);
    aide->addWidget(CoolHint2KButton1, 0, Qt::AlignRight);
    pnlAide->hide();
    general->addRow(pnlAide);
    cbSection = GrilleCase(tsGeneral, "cbSection", QStringLiteral("Section Technique de transition"));
    general->addRow(cbSection);
    cmbOptionsSpecifiques = new QComboBox(tsGeneral);
    cmbOptionsSpecifiques->setObjectName(QStringLiteral("cmbOptionsSpecifiques"));
    general->addRow(QStringLiteral("Option spécifique :"), cmbOptionsSpecifiques);
    cbArticle45 = GrilleCase(tsGeneral, "cbArticle45", QStringLiteral("Article 45"));
    general->addRow(cbArticle45);
    cmbNiveauC3D = new QComboBox(tsGeneral);
    cmbNiveauC3D->setObjectName(QStringLiteral("cmbNiveauC3D"));
    // The blank entry at position 0 stands for NULL. Unlike the specific option, this column
    // stores the number shown ("6" gives 6), not its position.
    cmbNiveauC3D->addItems({QString(), QStringLiteral("6"), QStringLiteral("7")});
    general->addRow(QStringLiteral("Année C3D:"), cmbNiveauC3D);
    cbDfpc6tq = GrilleCase(tsGeneral, "cbDfpc6tq", QStringLiteral("6e année DFPC Technique de qualification"));
    general->addRow(cbDfpc6tq);
    cbObsolete = GrilleCase(tsGeneral, "cbObsolete", QStringLiteral("Grille archivée"));
    general->addRow(cbObsolete);

    // "Etnic"
    auto *etnic = new QFormLayout(tsEtnic);
    edtCodeDominante = GrilleEditEntier(tsEtnic, "edtCodeDominante");
    etnic->addRow(QStringLiteral("Code dominante (ID):"), edtCodeDominante);
    memLibelleOfficiel = new QPlainTextEdit(tsEtnic);
    memLibelleOfficiel->setObjectName(QStringLiteral("memLibelleOfficiel"));
    memLibelleOfficiel->setMaximumHeight(70);
    etnic->addRow(QStringLiteral("Libellé officiel:"), memLibelleOfficiel);
    edtCodeOptionGrp = GrilleEditCodeOption(tsEtnic, "edtCodeOptionGrp");
    etnic->addRow(QStringLiteral("Code Option Groupée:"), edtCodeOptionGrp);
    edtHeureOptionGrp = GrilleEditEntier(tsEtnic, "edtHeureOptionGrp");
    etnic->addRow(QStringLiteral("Heures Option Groupée:"), edtHeureOptionGrp);
    edtCodeEtnic = GrilleEdit(tsEtnic, "edtCodeEtnic", 0);
    etnic->addRow(QStringLiteral("Code Transfert ETNIC:"), edtCodeEtnic);

    // "Spécialisé"
    auto *specialise = new QFormLayout(tsSpecialise);
    cmbPhase = new QComboBox(tsSpecialise);
    cmbPhase->setObjectName(QStringLiteral("cmbPhase"));
    cmbPhase->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    specialise->addRow(QStringLiteral("Phase:"), cmbPhase);
    edtSecteur = GrilleEdit(tsSpecialise, "edtSecteur", 0);
    specialise->addRow(QStringLiteral("Secteur Professionnel:"), edtSecteur);
    edtGroupe = GrilleEdit(tsSpecialise, "edtGroupe", 0);
    specialise->addRow(QStringLiteral("Groupe Professionnel:"), edtGroupe);
    edtMetier = GrilleEdit(tsSpecialise, "edtMetier", 0);
    // The column named here for an edit has to match the one it is shown from in AfficheLigne and
    // saved to in DsGrilleUpdateData. The two editors of the official label are tied to the same
    // column.
    LieAColonne(edtGrille, QStringLiteral("GRILLE"), QStringLiteral("GRILLE_CODE"));
    LieAColonne(edtDescriptif, QStringLiteral("GRILLE"), QStringLiteral("DESCRIPTIF"));
    LieAColonne(edtLibelleOfficiel, QStringLiteral("GRILLE"), QStringLiteral("LIBELLE_OFFICIEL"));
    LieAColonne(memLibelleOfficiel, QStringLiteral("GRILLE"), QStringLiteral("LIBELLE_OFFICIEL"));
    LieAColonne(edtCodeEtnic, QStringLiteral("GRILLE"), QStringLiteral("CODE_ETNIC"));
    LieAColonne(edtSecteur, QStringLiteral("GRILLE"), QStringLiteral("SECTEUR_PROFESS"));
    LieAColonne(edtGroupe, QStringLiteral("GRILLE"), QStringLiteral("GROUPE_PROFESS"));
    LieAColonne(edtMetier, QStringLiteral("GRILLE"), QStringLiteral("METIER"));
    LieAColonne(edtCodeOptionGrp, QStringLiteral("GRILLE"), QStringLiteral("CODE_OPTION_GRP"));
    specialise->addRow(QStringLiteral("Métier:"), edtMetier);

    // The grid code is typed in upper case; the official label has two editors.
    connect(edtGrille, &QLineEdit::textEdited, this, [this](const QString &texte) {
        if (texte == texte.toUpper())
            return;
        const int curseur = edtGrille->cursorPosition();
        // setText moves the cursor to the end, so the position is saved and restored; otherwise a
        // lower-case letter typed in the middle of a code would throw the cursor to the end.
        edtGrille->setText(texte.toUpper());
        edtGrille->setCursorPosition(curseur);
    });
    // The two editors mirror each other, and each direction blocks the signals of the one it
    // writes to, so that a change does not come back and reset the text being typed. The
    // single-line editor is the one DsGrilleUpdateData saves.
    connect(edtLibelleOfficiel, &QLineEdit::textEdited, this, [this](const QString &texte) {
        const QSignalBlocker bloque(memLibelleOfficiel);
        memLibelleOfficiel->setPlainText(texte);
    });
    connect(memLibelleOfficiel, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires when code sets the text, so a memo that is read-only, and
        // therefore not being typed in, is ignored.
        if (memLibelleOfficiel->isReadOnly())
            return;
        const QSignalBlocker bloque(edtLibelleOfficiel);
        // Only the first 255 characters reach the single-line editor, and so the row: of 300
        // typed, the last 45 stay in the memo and are not saved.
        edtLibelleOfficiel->setText(memLibelleOfficiel->toPlainText().left(255));
    });
    connect(cbAfficheGrilleArchivee, &QCheckBox::clicked, this, &TFrmCodeGrille::cbAfficheGrilleArchiveeClick);
    connect(ciAfficheInformation, &QPushButton::clicked, this, &TFrmCodeGrille::ciAfficheInformationClick);
    connect(CoolHint2KButton1, &QPushButton::clicked, this, &TFrmCodeGrille::CoolHint2KButton1Click);
    connect(DBGridGrille, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { LigneChoisie(item); });
    // Stays hidden while archived grids are hidden; AppliqueFiltres shows it when they are listed.
    cbObsolete->hide();
}

// Covers a form destroyed without a close event. After a normal close the call does nothing,
// because FormClose has already reset m_filtresPoses.
TFrmCodeGrille::~TFrmCodeGrille()
{
    FormClose();
}

QColor TFrmCodeGrille::CouleurArchive()
{
    return QColor(0xED, 0xEC, 0xE9);
}

// The query belongs to DataModule1, so its current row, state and filter are shared with whatever
// else uses it. DataModule1 is not tested here; FormClose and customEvent, which may run without
// it, test it first.
TQuery &TFrmCodeGrille::Grilles() const
{
    return DataModule1->TBLGRILLE;
}

TQuery &TFrmCodeGrille::Classes() const
{
    return DataModule1->TBLCLASSE;
}

// Finds the control to focus when a required column is empty. The keys are upper case and the name
// is converted before the lookup, so its case does not matter; a column without a control gives
// null, which Focalise accepts.
QWidget *TFrmCodeGrille::ControleDuChamp(const QString &fieldName) const
{
    const QHash<QString, QWidget *> controles{
        {kGrilleClasse, cmbClasse},
        {kGrilleCode, edtGrille},
        {QStringLiteral("DESCRIPTIF"), edtDescriptif},
        {QStringLiteral("LIBELLE_OFFICIEL"), edtLibelleOfficiel},
        {QStringLiteral("PHASE"), cmbPhase},
        {QStringLiteral("SECTEUR_PROFESS"), edtSecteur},
        {QStringLiteral("GROUPE_PROFESS"), edtGroupe},
        {QStringLiteral("METIER"), edtMetier},
        {QStringLiteral("SECTION"), cbSection},
        {QStringLiteral("CODE_DOMINANTE"), edtCodeDominante},
        {QStringLiteral("CODE_OPTION_GRP"), edtCodeOptionGrp},
        {QStringLiteral("HEURE_OPTION_GRP"), edtHeureOptionGrp},
        {QStringLiteral("CODE_ETNIC"), edtCodeEtnic},
        {kGrilleObsolete, cbObsolete},
        {QStringLiteral("TYPE_OPTION_SPECIFIQUE"), cmbOptionsSpecifiques},
        {QStringLiteral("FLG_ARTICLE45"), cbArticle45},
        {QStringLiteral("NIVEAU_C3D"), cmbNiveauC3D},
        {QStringLiteral("FLG_DFPC_6TQ"), cbDfpc6tq},
    };
    return controles.value(fieldName.toUpper());
}

// ---------------------------------------------------------------- showing and closing

void TFrmCodeGrille::FormShow()
{
    // The queries are shared and may already be open, so they are opened only when needed.
    if (!Grilles().Active())
        Grilles().Open();
    if (!Classes().Active())
        Classes().Open();
    {
        // The options must be in place before AppliqueFiltres runs, because AfficheLigne selects
        // one by position. Signals are blocked while the box is emptied and refilled.
        const QSignalBlocker bloque(cmbOptionsSpecifiques);
        cmbOptionsSpecifiques->clear();
        for (const char16_t *entree : kOptionsSpecifiques)
            cmbOptionsSpecifiques->addItem(QString::fromUtf16(entree));
    }
    AppliqueFiltres(!cbAfficheGrilleArchivee->isChecked());
    pgControl->setCurrentWidget(tsGeneral);
}

void TFrmCodeGrille::FormClose()
{
    // m_filtresPoses makes a second call harmless, for example closeEvent followed by the
    // destructor, and also covers a form that was never shown.
    if (!m_filtresPoses || !DataModule1)
        return;
    m_filtresPoses = false;
    // An edit left pending is dropped, not written by the filter's removal.
    Grilles().Cancel();
    // The filters sit on DataModule1's queries, not on this form, so leaving them would keep
    // archived rows hidden from other users of those queries.
    Grilles().ClearFilter();
    Classes().ClearFilter();
}

void TFrmCodeGrille::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

// Applies or removes the archive filter on both queries, then rebuilds everything that depends on
// them. RemplitClasses comes before AfficheLigne because refilling the class box loses its
// selection, which AfficheLigne sets again from the current row.
void TFrmCodeGrille::AppliqueFiltres(bool actifs)
{
    if (actifs) {
        Grilles().SetFilter(GrilleNonArchivee);
        Classes().SetFilter(GrilleNonArchivee);
    } else {
        Grilles().ClearFilter();
        Classes().ClearFilter();
    }
    // Set even when the filters have just been removed, so that FormClose still cancels a pending
    // edit.
    m_filtresPoses = true;
    cbObsolete->setVisible(!actifs);
    RemplitClasses();
    RemplitListe();
    AfficheLigne();
    DsGrilleStateChange();
}

void TFrmCodeGrille::cbAfficheGrilleArchiveeClick()
{
    AppliqueFiltres(!cbAfficheGrilleArchivee->isChecked());
}

void TFrmCodeGrille::ciAfficheInformationClick()
{
    // isHidden looks at the panel's own flag, whereas isVisible would also be false when a parent
    // or the tab page is hidden.
    pnlAide->setVisible(pnlAide->isHidden());
}

void TFrmCodeGrille::CoolHint2KButton1Click()
{
    pnlAide->hide();
}

// ---------------------------------------------------------------- list and controls

void TFrmCodeGrille::RemplitClasses()
{
    // Walking the query moves its current row. With the filter on, archived class codes are
    // skipped, so AfficheLigne adds the one it needs.
    TQuery &classes = Classes();
    QStringList codes;
    for (classes.First(); !classes.Eof(); classes.Next())
        codes << classes.FieldByName(kGrilleClasse).AsString();
    // Sorted as text, so "10A" comes before "2A".
    codes.sort();
    const QSignalBlocker bloque(cmbClasse);
    cmbClasse->clear();
    cmbClasse->addItems(codes);
}

void TFrmCodeGrille::RemplitListe()
{
    TQuery &q = Grilles();
    // Filling the list walks the query, which would leave the row being edited. During an edit or
    // insert the list is therefore just emptied, and callers must end the edit before calling
    // this.
    const bool edition = q.State() == TDataSetState::dsEdit || q.State() == TDataSetState::dsInsert;
    // Clearing and filling the tree changes its current item; the flag makes LigneChoisie ignore
    // those signals, which do not come from the user.
    m_affichage = true;
    DBGridGrille->clear();
    if (edition) {
        m_affichage = false;
        return;
    }
    // The loop ends past the last row, so the position is noted here and restored afterwards. Zero
    // or less is taken as no current row.
    const int courant = q.RecNo();
    QList<QTreeWidgetItem *> lignes;
    for (q.First(); !q.Eof(); q.Next()) {
        auto *item = new QTreeWidgetItem(
            QStringList{q.FieldByName(kGrilleClasse).AsString(), q.FieldByName(kGrilleCode).AsString(),
                        q.FieldByName(QStringLiteral("DESCRIPTIF")).AsString(),
                        q.FieldByName(QStringLiteral("LIBELLE_OFFICIEL")).AsString()});
        item->setData(0, Qt::UserRole, q.FieldByName(kGrilleClasse).AsString());
        item->setData(0, kRoleGrilleCode, q.FieldByName(kGrilleCode).AsString());
        if (q.FieldByName(kGrilleObsolete).AsString() == QLatin1String("1"))
            for (int c = 0; c < 4; ++c)
                item->setBackground(c, CouleurArchive());
        // The items are collected first and handed over in one call; the tree then owns them.
        lignes << item;
    }
    DBGridGrille->addTopLevelItems(lignes);
    if (courant > 0)
        q.SetRecNo(courant);
    SelectionneLigneCourante();
    m_affichage = false;
}

void TFrmCodeGrille::SelectionneLigneCourante()
{
    TQuery &q = Grilles();
    // The previous value is restored instead of false, because RemplitListe calls this while its
    // own display is still in progress.
    const bool affichage = m_affichage;
    m_affichage = true;
    // The list holds the rows in query order and RecNo counts from 1, so row 3 is item 2. The
    // bounds check covers an empty list or a query without a current row.
    const int ligne = q.RecNo() - 1;
    if (ligne >= 0 && ligne < DBGridGrille->topLevelItemCount())
        DBGridGrille->setCurrentItem(DBGridGrille->topLevelItem(ligne));
    m_affichage = affichage;
}

void TFrmCodeGrille::LigneChoisie(QTreeWidgetItem *item)
{
    // The item is null when the tree loses its current item.
    if (m_affichage || !item)
        return;
    TQuery &q = Grilles();
    // Moving the query during an edit would leave the row being edited, so a selection counts only
    // in browse state.
    if (q.State() != TDataSetState::dsBrowse)
        return;
    // Finds the row by its key instead of by its place in the list.
    q.Locate(kGrilleCle, QVariantList{item->data(0, Qt::UserRole), item->data(0, kRoleGrilleCode)});
    AfficheLigne();
}

// Copies the current row into the controls and writes nothing back. It is called after each move,
// and after Append, Edit and Cancel, so that the controls match the row before the user types.
void TFrmCodeGrille::AfficheLigne()
{
    TQuery &q = Grilles();
    auto texte = [&q](const char *champ) { return q.FieldByName(QString::fromLatin1(champ)).AsString(); };
    auto coche = [&q](const char *champ) { return q.FieldByName(QString::fromLatin1(champ)).AsString() == "1"; };
    // An empty query has no row to show, so no class is selected. In insert state the new row
    // counts as a row even if the table is otherwise empty.
    const bool vide = q.State() == TDataSetState::dsBrowse && q.IsEmpty();
    const QString classe = vide ? QString() : texte("CLASSE_CODE");
    {
        const QSignalBlocker bloque(cmbClasse);
        if (!classe.isEmpty() && cmbClasse->findText(classe) < 0)
            cmbClasse->addItem(classe); // an archived class code still names its grids
        cmbClasse->setCurrentIndex(classe.isEmpty() ? -1 : cmbClasse->findText(classe));
    }
    edtGrille->setText(texte("GRILLE_CODE"));
    edtDescriptif->setText(texte("DESCRIPTIF"));
    edtLibelleOfficiel->setText(texte("LIBELLE_OFFICIEL"));
    {
        // setText on the single-line editor does not emit textEdited, so the mirroring does not
        // run and the memo has to be filled here.
        const QSignalBlocker bloque(memLibelleOfficiel);
        memLibelleOfficiel->setPlainText(texte("LIBELLE_OFFICIEL"));
    }
    cbSection->setChecked(coche("SECTION"));
    edtCodeOptionGrp->setText(texte("CODE_OPTION_GRP"));
    edtHeureOptionGrp->setText(texte("HEURE_OPTION_GRP"));
    cbObsolete->setChecked(coche("OBSOLETE"));
    const TField &option = q.FieldByName(QStringLiteral("TYPE_OPTION_SPECIFIQUE"));
    // The stored number is the position in kOptionsSpecifiques; NULL leaves the box without a
    // selection.
    cmbOptionsSpecifiques->setCurrentIndex(option.IsNull() ? -1 : option.AsInteger());
    cbArticle45->setChecked(coche("FLG_ARTICLE45"));
    // A level that is not in the list gives -1, which is raised to 0, the blank entry. The phase
    // box below has no blank entry and stays unselected instead.
    cmbNiveauC3D->setCurrentIndex(std::max(0, cmbNiveauC3D->findText(texte("NIVEAU_C3D"))));
    cbDfpc6tq->setChecked(coche("FLG_DFPC_6TQ"));
    edtCodeDominante->setText(texte("CODE_DOMINANTE"));
    edtCodeEtnic->setText(texte("CODE_ETNIC"));
    cmbPhase->setCurrentIndex(cmbPhase->findText(texte("PHASE")));
    edtSecteur->setText(texte("SECTEUR_PROFESS"));
    edtGroupe->setText(texte("GROUPE_PROFESS"));
    edtMetier->setText(texte("METIER"));
}

// Copies the controls into the row, which must be in edit or insert state. A new column has to be
// added here as well as in AfficheLigne, or it will be shown but not saved, or the reverse.
void TFrmCodeGrille::DsGrilleUpdateData()
{
    TQuery &q = Grilles();
    auto drapeau = [](const QCheckBox *box) { return QVariant(qlonglong(box->isChecked() ? 1 : 0)); };
    GrillePose(q, kGrilleClasse, cmbClasse->currentText());
    // Trimmed and put in upper case again, so that the key does not depend on the typing handler:
    // " ab1 " is stored as "AB1".
    GrillePose(q, kGrilleCode, edtGrille->text().trimmed().toUpper());
    GrillePose(q, QStringLiteral("DESCRIPTIF"), edtDescriptif->text());
    GrillePose(q, QStringLiteral("LIBELLE_OFFICIEL"), edtLibelleOfficiel->text());
    GrillePose(q, QStringLiteral("PHASE"), cmbPhase->currentText());
    GrillePose(q, QStringLiteral("SECTEUR_PROFESS"), edtSecteur->text());
    GrillePose(q, QStringLiteral("GROUPE_PROFESS"), edtGroupe->text());
    GrillePose(q, QStringLiteral("METIER"), edtMetier->text());
    // A flag is 0 or 1 and never NULL, so saving a row whose flag was NULL with the box unchecked
    // writes 0.
    GrillePose(q, QStringLiteral("SECTION"), drapeau(cbSection));
    GrillePose(q, QStringLiteral("CODE_DOMINANTE"), GrilleEntier(edtCodeDominante));
    GrillePose(q, QStringLiteral("CODE_OPTION_GRP"), edtCodeOptionGrp->text().trimmed());
    GrillePose(q, QStringLiteral("HEURE_OPTION_GRP"), GrilleEntier(edtHeureOptionGrp));
    GrillePose(q, QStringLiteral("CODE_ETNIC"), edtCodeEtnic->text());
    GrillePose(q, kGrilleObsolete, cbObsolete->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    GrillePose(q, QStringLiteral("TYPE_OPTION_SPECIFIQUE"), GrilleIndex(cmbOptionsSpecifiques));
    GrillePose(q, QStringLiteral("FLG_ARTICLE45"), drapeau(cbArticle45));
    GrillePose(q, QStringLiteral("NIVEAU_C3D"),
               cmbNiveauC3D->currentText().isEmpty() ? QVariant() : QVariant(cmbNiveauC3D->currentText().toLongLong()));
    GrillePose(q, QStringLiteral("FLG_DFPC_6TQ"), drapeau(cbDfpc6tq));
}

// Matches the controls to the query's state: white and editable in edit or insert, grey and locked
// otherwise. Nothing here calls it automatically, so code that changes the state calls it
// afterwards.
void TFrmCodeGrille::DsGrilleStateChange()
{
    TQuery &q = Grilles();
    const bool edition = q.State() == TDataSetState::dsEdit || q.State() == TDataSetState::dsInsert;
    const QColor fond = edition ? QColor(Qt::white) : GrilleCouleurLecture();
    for (QLineEdit *edit : {edtGrille, edtDescriptif, edtLibelleOfficiel, edtCodeOptionGrp, edtHeureOptionGrp,
                            edtCodeDominante, edtCodeEtnic, edtSecteur, edtGroupe, edtMetier}) {
        edit->setReadOnly(!edition);
        SetControlColour(edit, fond);
    }
    memLibelleOfficiel->setReadOnly(!edition);
    SetControlColour(memLibelleOfficiel, fond);
    // A combo box has no read-only mode, so it is disabled instead.
    for (QComboBox *combo : {cmbClasse, cmbOptionsSpecifiques, cmbNiveauC3D, cmbPhase}) {
        combo->setEnabled(edition);
        SetControlColour(combo, fond);
    }
    for (QCheckBox *box : {cbSection, cbObsolete, cbArticle45, cbDfpc6tq})
        box->setEnabled(edition);
    // The list follows the query's row: it waits while a row is edited.
    DBGridGrille->setEnabled(!edition);
    // Changing the filter rebuilds the list and moves the query, so the box is locked during an
    // edit.
    cbAfficheGrilleArchivee->setEnabled(!edition);
}

void TFrmCodeGrille::Focalise(QWidget *control)
{
    if (!control)
        return;
    // The control's tab page is brought to the front first, since a control on a hidden page
    // cannot be seen taking the focus.
    for (QWidget *page : {tsGeneral, tsEtnic, tsSpecialise})
        if (page->isAncestorOf(control))
            pgControl->setCurrentWidget(page);
    control->setFocus();
}

// ---------------------------------------------------------------- the administration toolbar

void TFrmCodeGrille::customEvent(QEvent *event)
{
    auto *message = dynamic_cast<TWindowMessage *>(event);
    // Other custom events, and any that arrive while there is no DataModule1, go to the base
    // class.
    if (!message || !DataModule1) {
        QWidget::customEvent(event);
        return;
    }
    switch (message->Message()) {
    case MSG_NOUVEAU:
        Nouveau();
        break;
    case MSG_MODIFIER:
        Modifier();
        break;
    case MSG_SUPPRIMER:
        Supprimer();
        break;
    case MSG_ENREGISTRER:
        Enregistrer();
        break;
    case MSG_ANNULER:
        Annuler();
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

void TFrmCodeGrille::Nouveau()
{
    TQuery &q = Grilles();
    // An edit in progress is dropped without asking before the new row is started.
    q.Cancel();
    pgControl->setCurrentWidget(tsGeneral);
    q.First();
    q.Append();
    AfficheLigne();
    // This must come before Focalise: the class box is disabled in browse state, and a disabled
    // widget does not take the focus.
    DsGrilleStateChange();
    Focalise(cmbClasse);
}

void TFrmCodeGrille::Modifier()
{
    TQuery &q = Grilles();
    q.Edit();
    AfficheLigne();
    DsGrilleStateChange();
    // The user stays on the current tab, and the focus goes to that tab's first control.
    QWidget *page = pgControl->currentWidget();
    Focalise(page == tsEtnic ? static_cast<QWidget *>(edtCodeDominante)
             : page == tsSpecialise ? static_cast<QWidget *>(cmbPhase)
                                    : static_cast<QWidget *>(cmbClasse));
}

// Saves the row being edited. The checks run on the copied values, and a refusal returns with the
// row still in edit, so the user can correct it and save again.
void TFrmCodeGrille::Enregistrer()
{
    TQuery &q = Grilles();
    if (q.State() != TDataSetState::dsEdit && q.State() != TDataSetState::dsInsert)
        return;
    // Must come before the checks, since CheckRequiredFields reads the row and not the controls.
    DsGrilleUpdateData();
    if (!DataModule1->CheckRequiredFields(q, [this](const QString &champ) { Focalise(ControleDuChamp(champ)); }))
        return;
    // An empty text means the code was accepted; otherwise it is the message to show.
    const QString refusCode = ControleCodeOptionGrp(edtCodeOptionGrp->text(), false);
    if (!refusCode.isEmpty()) {
        ShowWarning(refusCode);
        Focalise(edtCodeOptionGrp);
        return;
    }
    // The key is kept now because the row's position is lost when the query is reopened.
    const QString classe = q.FieldByName(kGrilleClasse).AsString();
    const QString grille = q.FieldByName(kGrilleCode).AsString();
    try {
        q.Post();
    } catch (const EAbort &) {
        return; // refused by the query's own check, which told the user
    } catch (const EDatabaseError &e) {
        if (DataModule1->ShowDuplicateKeyError(e)) {
            // On a duplicate key the edit is abandoned and the typed values are lost. Cancel comes
            // first, because RemplitListe fills the list only outside an edit.
            q.Cancel();
            AfficheLigne();
            DsGrilleStateChange();
            RemplitListe();
            return;
        }
        // Anything else is the user's to see; the row stays in edit.
        ShowError(QStringLiteral("La grille %1 de la classe %2 n'a pas été enregistrée :\n").arg(grille, classe) +
                  e.Message());
        return;
    }
    // Reopening reads the rows again. Locate then returns to the saved row before RemplitListe,
    // which uses the query's position to choose the selected line.
    q.Close();
    q.Open();
    q.Locate(kGrilleCle, QVariantList{classe, grille});
    DsGrilleStateChange();
    RemplitListe();
    AfficheLigne();
    DBGridGrille->setFocus();
}

void TFrmCodeGrille::Supprimer()
{
    TQuery &q = Grilles();
    // During an edit or insert, the delete command acts as a cancel and removes no stored row.
    if (q.State() == TDataSetState::dsEdit || q.State() == TDataSetState::dsInsert) {
        Annuler();
        return;
    }
    if (q.IsEmpty())
        return;
    const QString classe = q.FieldByName(kGrilleClasse).AsString();
    const QString grille = q.FieldByName(kGrilleCode).AsString();
    const QString question = QStringLiteral("Etes-vous sûr de vouloir effacer cette information ?\r\n") +
                             QStringLiteral("Classe: ") + classe + QStringLiteral("\r\n") + QStringLiteral("Grille: ") +
                             grille + QStringLiteral("\r\n") + QStringLiteral("Descriptif: ") +
                             q.FieldByName(QStringLiteral("DESCRIPTIF")).AsString();
    if (!AskConfirmation(question))
        return;
    try {
        // A grid that study rows of any year follow is kept, archived.
        if (IsGrilleUtilisee(classe, grille)) {
            q.Edit();
            // The row stays in the table. With the archive filter on it leaves the list at the
            // refill below; otherwise it is shown with the archive background.
            q.FieldByName(kGrilleObsolete).SetAsString(QStringLiteral("1"));
            q.Post();
        } else {
            q.Delete();
        }
    } catch (const EDatabaseError &e) {
        // Archiving may fail after Edit, so the pending change is dropped before the query is
        // reopened.
        q.Cancel();
        ShowError(QStringLiteral("La grille %1 de la classe %2 n'a pas été effacée :\n").arg(grille, classe) +
                  e.Message());
    }
    q.Close();
    q.Open();
    RemplitListe();
    AfficheLigne();
    DsGrilleStateChange();
}

void TFrmCodeGrille::Annuler()
{
    // Cancel returns the query to browse state, which the next calls rely on: DsGrilleStateChange
    // unlocks the list, RemplitListe fills it, and only then can it take the focus.
    Grilles().Cancel();
    AfficheLigne();
    DsGrilleStateChange();
    RemplitListe();
    DBGridGrille->setFocus();
}

// ---------------------------------------------------------------- the command

void RegisterCodeGrilleCommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    command.ObjectName = QStringLiteral("btnCodeGrille");
    command.Caption = QStringLiteral("Gestion des Codes Grille");
    command.Action = [](TFrmMain &main) {
        // The form is docked first and then fetched back through DockedForm; if docking is
        // refused, nothing is loaded.
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmCodeGrille(parent); }, 0))
            return;
        auto *form = qobject_cast<TFrmCodeGrille *>(main.DockedForm());
        if (!form)
            return;
        // Called explicitly because the constructor loads no data; the lists are filled before the
        // form becomes visible.
        form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(command));
}
