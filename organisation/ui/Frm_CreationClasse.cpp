/*
 * Lets the user pick or create a class code and a grid code, with an optional sub-class, and
 * checks both codes before the dialog can close as accepted. Choosing a class refills the grid
 * list. Leaving either box with an unknown code offers to create it in the database, a new class
 * first asking for its degree and year in a second dialog. In choice mode the boxes are not
 * editable and nothing is created. ShowModal is the way in, because it fills the lists before the
 * dialog runs.
 */
#include "organisation/ui/Frm_CreationClasse.h"

#include "core/Database.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TQuery.h"
#include "students/ui/Wiz_InscriptionPassage.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// CLASSE_CODE is read from both tables: it names the class itself in CLASSE and the class a grid
// belongs to in GRILLE.
const QString kChampClasse = QStringLiteral("CLASSE_CODE");
const QString kChampGrille = QStringLiteral("GRILLE_CODE");

// Asked of the database, not of the lists: the lists may hide archived codes.
bool CreationClasseExiste(const QString &sql, const QStringList &codes)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("sClasseCode")).SetAsString(codes.value(0));
    // The second parameter is bound only when a second code is given, so the number of codes must
    // match the parameters named in the SQL.
    if (codes.size() > 1)
        q.ParamByName(QStringLiteral("sGrilleCode")).SetAsString(codes.value(1));
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

bool CreationClasseCodeExiste(const QString &classe)
{
    return CreationClasseExiste(QStringLiteral("select count(*) from CLASSE where CLASSE_CODE = :sClasseCode"),
                                {classe});
}

// The grid is looked up together with its class, so the same grid code under another class does
// not count as existing.
bool CreationClasseGrilleExiste(const QString &classe, const QString &grille)
{
    return CreationClasseExiste(QStringLiteral("select count(*) from GRILLE where CLASSE_CODE = :sClasseCode "
                                               "and GRILLE_CODE = :sGrilleCode"),
                                {classe, grille});
}

void CreationClasseRequis(QWidget *control)
{
    SetControlColour(control, RequiredColour());
}

// The one normal form of a typed code, used for comparing, storing and returning it: " 3a "
// becomes "3A".
QString CodeSaisi(const QComboBox *combo)
{
    return combo->currentText().trimmed().toUpper();
}

// Sets the edit text of an editable combo without a change being reported.
void CreationClassePoseTexte(QComboBox *combo, const QString &text)
{
    // With signals blocked, cmbCodeClasseChange does not run, so a caller that changes the class
    // text has to call RemplitGrilles itself when the grids must follow.
    const QSignalBlocker bloque(combo);
    if (combo->isEditable())
        combo->setEditText(text);
    else
        combo->setCurrentIndex(combo->findText(text));
}

} // namespace

// ---------------------------------------------------------------- degree and year

TFrmNouveauCodeClasse::TFrmNouveauCodeClasse(const QString &classeCode, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmNouveauCodeClasse"));
    setWindowTitle(QStringLiteral("Nouveau code classe ") + classeCode);
    auto *grille = new QGridLayout(this);
    grille->addWidget(new QLabel(QStringLiteral("Code classe %1 : degré et année d'études.").arg(classeCode), this),
                      0, 0, 1, 2);
    grille->addWidget(new QLabel(QStringLiteral("Degré:"), this), 1, 0);
    edtDegre = new QLineEdit(this);
    edtDegre->setObjectName(QStringLiteral("edtDegre"));
    LieAColonne(edtDegre, QStringLiteral("CLASSE"), QStringLiteral("DEGRE"));
    CreationClasseRequis(edtDegre);
    grille->addWidget(edtDegre, 1, 1);
    grille->addWidget(new QLabel(QStringLiteral("Année:"), this), 2, 0);
    edtAnnee = new QLineEdit(this);
    edtAnnee->setObjectName(QStringLiteral("edtAnnee"));
    LieAColonne(edtAnnee, QStringLiteral("CLASSE"), QStringLiteral("ANNEE"));
    CreationClasseRequis(edtAnnee);
    grille->addWidget(edtAnnee, 2, 1);
    auto *boutons = ValiderAnnulerButtons(this, btnValider, btnAnnuler);
    grille->addLayout(boutons, 3, 0, 1, 2);
    connect(btnValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

// accept() ends here, so returning before QDialog::done keeps the dialog open. Both fields must
// hold more than blanks; the first empty one is reported and gets the focus. Cancelling skips the
// test.
void TFrmNouveauCodeClasse::done(int result)
{
    if (result == QDialog::Accepted) {
        for (QLineEdit *edit : {edtDegre, edtAnnee}) {
            if (!edit->text().trimmed().isEmpty())
                continue;
            ShowWarning(edit == edtDegre ? QStringLiteral("Le degré du nouveau code classe est obligatoire.")
                                         : QStringLiteral("L'année d'études du nouveau code classe est obligatoire."));
            edit->setFocus();
            return;
        }
    }
    QDialog::done(result);
}

// ---------------------------------------------------------------- the dialog

TFrmCreationClasse::TFrmCreationClasse(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCreationClasse"));
    setWindowTitle(QStringLiteral("Création d'une nouvelle classe"));
    auto *principal = new QVBoxLayout(this);
    lblLegende = new QLabel(this);
    lblLegende->setObjectName(QStringLiteral("lblLegende"));
    principal->addWidget(lblLegende);

    auto *grille = new QGridLayout;
    lblCodeClasse = new QLabel(QStringLiteral("Code Classe:"), this);
    cmbCodeClasse = new QComboBox(this);
    cmbCodeClasse->setObjectName(QStringLiteral("cmbCodeClasse"));
    lblCodeGrille = new QLabel(QStringLiteral("Code Grille:"), this);
    cmbCodeGrille = new QComboBox(this);
    cmbCodeGrille->setObjectName(QStringLiteral("cmbCodeGrille"));
    lblSousClasse = new QLabel(QStringLiteral("Sous classe:"), this);
    edtSousClasse = new QLineEdit(this);
    edtSousClasse->setObjectName(QStringLiteral("edtSousClasse"));
    // The sub-class ends in the study rows of the pupils moved into the class.
    LieAColonne(edtSousClasse, QStringLiteral("ETUDES"), QStringLiteral("SOUS_CLASSE"));
    // NoInsert keeps a typed text out of the list when Enter is pressed, so the lists show only
    // codes read from the tables. The event filter is what reports that the user has left a box.
    for (QComboBox *combo : {cmbCodeClasse, cmbCodeGrille}) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMinimumWidth(160);
        combo->installEventFilter(this);
    }
    LieAColonne(cmbCodeClasse, QStringLiteral("CLASSE"), QStringLiteral("CLASSE_CODE"));
    LieAColonne(cmbCodeGrille, QStringLiteral("GRILLE"), QStringLiteral("GRILLE_CODE"));
    grille->addWidget(lblCodeClasse, 0, 0);
    grille->addWidget(cmbCodeClasse, 0, 1);
    grille->addWidget(lblCodeGrille, 1, 0);
    grille->addWidget(cmbCodeGrille, 1, 1);
    grille->addWidget(lblSousClasse, 2, 0);
    grille->addWidget(edtSousClasse, 2, 1);
    principal->addLayout(grille);

    auto *boutons = ValiderAnnulerButtons(this, btnValider, btnAnnuler);
    principal->addLayout(boutons);

    connect(btnValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // Runs for a choice in the list and for each typed change, so the grids follow the class text
    // while it is being entered.
    connect(cmbCodeClasse, &QComboBox::currentTextChanged, this, &TFrmCreationClasse::cmbCodeClasseChange);
    // textEdited reports only the user's typing, so the setText below does not call this again.
    connect(edtSousClasse, &QLineEdit::textEdited, this, [this](const QString &texte) {
        if (texte != texte.toUpper())
            edtSousClasse->setText(texte.toUpper());
    });
}

// The lists and the mode must be in place before the event loop starts, hence FormShow first. The
// leading :: is needed because this method hides the free function of the same name.
int TFrmCreationClasse::ShowModal()
{
    FormShow();
    return ::ShowModal(*this);
}

QString TFrmCreationClasse::CodeClasse() const
{
    return CodeSaisi(cmbCodeClasse);
}

QString TFrmCreationClasse::CodeGrille() const
{
    return CodeSaisi(cmbCodeGrille);
}

QString TFrmCreationClasse::SousClasse() const
{
    return edtSousClasse->text().trimmed().toUpper();
}

// Reads m_modeChoix and m_filtreNiveau, so both have to be set before the dialog is shown.
void TFrmCreationClasse::FormShow()
{
    if (m_modeChoix) {
        setWindowTitle(QStringLiteral("Choix de grille"));
        lblSousClasse->hide();
        edtSousClasse->hide();
        lblLegende->setText(m_filtreNiveau == 4   ? QStringLiteral("Choisissez la grille de 4e année de l'an dernier:")
                            : m_filtreNiveau == 5 ? QStringLiteral("Choisissez la grille de 5e année de l'an dernier:")
                                                  : QString());
        lblLegende->show();
        // Only codes of the lists can be chosen.
        cmbCodeClasse->setEditable(false);
        cmbCodeGrille->setEditable(false);
    } else {
        lblLegende->hide();
    }
    // RemplitClasses fills the box with its signals blocked. In choice mode the first class is
    // then already selected without the grids having been told, so the change handler is called by
    // hand.
    RemplitClasses();
    if (m_modeChoix)
        cmbCodeClasseChange();
}

void TFrmCreationClasse::RemplitClasses()
{
    TQuery &classes = DataModule1->TBLCLASSE;
    // Closing first makes Open run the query again, which is how a class just added by CreeClasse
    // gets into the list.
    classes.Close();
    classes.Open();
    QStringList codes;
    for (classes.First(); !classes.Eof(); classes.Next())
        codes << classes.FieldByName(kChampClasse).AsString();
    // The two look-ups read the class query again: the codes are gathered first.
    QStringList offerts;
    for (const QString &code : codes) {
        // Choice mode offers only classes whose teaching type is 2, 3 or 5; outside it the type is
        // not looked at.
        if (m_modeChoix) {
            const int type = GetTypeEnseignementClasse(code);
            if (type != 2 && type != 3 && type != 5)
                continue;
        }
        // A level of 0 means no filter. With 4, a class of level 5 is left out and one of level 4
        // is kept.
        if (m_filtreNiveau > 0 && GetNiveauClasse(code) != m_filtreNiveau)
            continue;
        offerts << code;
    }
    m_classes = offerts;
    // Kept before clear() wipes it. Filling an empty combo selects its first item, so without
    // putting the text back an editable box would seem to hold a class nobody entered.
    const QString saisi = cmbCodeClasse->currentText();
    {
        const QSignalBlocker bloque(cmbCodeClasse);
        cmbCodeClasse->clear();
        cmbCodeClasse->addItems(m_classes);
    }
    if (cmbCodeClasse->isEditable())
        CreationClassePoseTexte(cmbCodeClasse, saisi);
}

// Without a class code the list ends up empty. The comparison ignores case because the typed code
// is in capitals while the stored one may not be.
void TFrmCreationClasse::RemplitGrilles()
{
    const QString classe = CodeSaisi(cmbCodeClasse);
    QStringList grilles;
    if (!classe.isEmpty()) {
        TQuery &t = DataModule1->TBLGRILLE;
        t.Open();
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName(kChampClasse).AsString().compare(classe, Qt::CaseInsensitive) == 0)
                grilles << t.FieldByName(kChampGrille).AsString();
    }
    m_grilles = grilles;
    const QSignalBlocker bloque(cmbCodeGrille);
    cmbCodeGrille->clear();
    cmbCodeGrille->addItems(m_grilles);
    // Undoes the automatic selection of the first item, so that the user has to name a grid. In
    // choice mode the first grid stays selected.
    if (cmbCodeGrille->isEditable())
        cmbCodeGrille->setEditText(QString());
}

void TFrmCreationClasse::cmbCodeClasseChange()
{
    RemplitGrilles();
}

void TFrmCreationClasse::cmbCodeClasseExit()
{
    if (m_modeChoix)
        return;
    const QString code = CodeSaisi(cmbCodeClasse);
    // The corrected text is set silently, so the grids are filled again here; this also empties
    // the grid box.
    if (cmbCodeClasse->currentText() != code) {
        CreationClassePoseTexte(cmbCodeClasse, code);
        RemplitGrilles();
    }
    // An empty box or an offered code needs no question. If the user declines the creation, the
    // text stays in the box and RaisonRefus stops it at validation.
    if (code.isEmpty() || m_classes.contains(code))
        return;
    if (AskConfirmation(QStringLiteral("Souhaitez-vous créer ce nouveau code classe ?")))
        CreeClasse(code);
}

// Works like the class box, but also needs a class code: the new row in GRILLE is stored under it.
void TFrmCreationClasse::cmbCodeGrilleExit()
{
    if (m_modeChoix)
        return;
    const QString grille = CodeSaisi(cmbCodeGrille);
    if (cmbCodeGrille->currentText() != grille)
        CreationClassePoseTexte(cmbCodeGrille, grille);
    const QString classe = CodeSaisi(cmbCodeClasse);
    if (classe.isEmpty() || grille.isEmpty() || m_grilles.contains(grille))
        return;
    // A grid belongs to an existing class code: none is made for a code declined.
    if (!CreationClasseCodeExiste(classe))
        return;
    if (AskConfirmation(QStringLiteral("Souhaitez-vous créer ce nouveau code grille ?")))
        CreeGrille(classe, grille);
}

// Returns true only once the row is stored and the lists show it. Cancelling the degree and year
// dialog returns false before anything is appended.
bool TFrmCreationClasse::CreeClasse(const QString &code)
{
    TFrmNouveauCodeClasse details(code, this);
    if (::ShowModal(details) != QDialog::Accepted)
        return false;
    TQuery &classes = DataModule1->TBLCLASSE;
    classes.Open();
    try {
        classes.Append();
        classes.FieldByName(kChampClasse).SetAsString(code);
        classes.FieldByName(QStringLiteral("DEGRE")).SetAsString(details.edtDegre->text().trimmed());
        classes.FieldByName(QStringLiteral("ANNEE")).SetAsString(details.edtAnnee->text().trimmed());
        // Made for a list of one level, it belongs to that level.
        if (m_filtreNiveau > 0)
            classes.FieldByName(QStringLiteral("NIVEAU")).SetAsString(QString::number(m_filtreNiveau));
        classes.Post();
    } catch (const EDatabaseError &e) {
        // Drops the half-filled row, as the query is shared through DataModule1 and would
        // otherwise stay in insert mode. The general message appears only when
        // ShowDuplicateKeyError returns false.
        classes.Cancel();
        if (!DataModule1->ShowDuplicateKeyError(e))
            ShowError(QStringLiteral("Le code classe %1 n'a pas pu être créé :\n").arg(code) + e.Message());
        return false;
    }
    // The order matters: the class list is read again, then the new code is put in the box, and
    // only then are the grids filled, since RemplitGrilles takes the class from the box.
    RemplitClasses();
    CreationClassePoseTexte(cmbCodeClasse, code);
    RemplitGrilles();
    return true;
}

bool TFrmCreationClasse::CreeGrille(const QString &classe, const QString &grille)
{
    TQuery &grilles = DataModule1->TBLGRILLE;
    grilles.Open();
    try {
        grilles.Append();
        grilles.FieldByName(kChampClasse).SetAsString(classe);
        grilles.FieldByName(kChampGrille).SetAsString(grille);
        grilles.Post();
    } catch (const EDatabaseError &e) {
        grilles.Cancel();
        if (!DataModule1->ShowDuplicateKeyError(e))
            ShowError(QStringLiteral("Le code grille %1 n'a pas pu être créé :\n").arg(grille) + e.Message());
        return false;
    }
    // RemplitGrilles opens this query without closing it, so it is closed here to have the new
    // grid read from the database.
    grilles.Close();
    RemplitGrilles();
    // Must follow RemplitGrilles, which empties the grid text.
    CreationClassePoseTexte(cmbCodeGrille, grille);
    return true;
}

// An empty result means the input is accepted. The class is checked before the grid, so the user
// is told first about the code the other depends on.
QString TFrmCreationClasse::RaisonRefus() const
{
    const QString classe = CodeClasse();
    const QString grille = CodeGrille();
    // The boxes cannot be typed in here, so any text comes from the lists and only emptiness is
    // tested, for instance when a class has no grid.
    if (m_modeChoix) {
        if (classe.isEmpty() || grille.isEmpty())
            return QStringLiteral("Un code classe et un code grille sont obligatoire !");
        return QString();
    }
    if (classe.isEmpty())
        return QStringLiteral("Veuillez choisir ou créer un code classe.");
    // Asked again at validation because a declined or failed creation leaves its code in the box:
    // with "3A" typed and refused, the count is 0 and the dialog stays open.
    if (!CreationClasseCodeExiste(classe))
        return QStringLiteral("Le code classe %1 n'existe pas : choisissez un code de la liste ou acceptez sa "
                              "création en quittant le champ \"Code Classe\".")
            .arg(classe);
    if (grille.isEmpty())
        return QStringLiteral("Veuillez choisir ou créer un code grille pour la classe %1.").arg(classe);
    if (!CreationClasseGrilleExiste(classe, grille))
        return QStringLiteral("Le code grille %1 n'existe pas pour la classe %2 : choisissez un code de la liste "
                              "ou acceptez sa création en quittant le champ \"Code Grille\".")
            .arg(grille, classe);
    return QString();
}

void TFrmCreationClasse::done(int result)
{
    if (result == QDialog::Accepted) {
        const QString refus = RaisonRefus();
        if (!refus.isEmpty()) {
            ShowWarning(refus);
            return;
        }
    }
    QDialog::done(result);
}

bool TFrmCreationClasse::eventFilter(QObject *watched, QEvent *event)
{
    // Opening a drop-down list also takes the focus, with the popup reason; without this test the
    // creation question could appear while the user is still choosing.
    if (event->type() == QEvent::FocusOut && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == cmbCodeClasse)
            cmbCodeClasseExit();
        else if (watched == cmbCodeGrille)
            cmbCodeGrilleExit();
    }
    // The event is passed on, so the combo box still handles its own loss of focus.
    return QDialog::eventFilter(watched, event);
}

// Hands the pupils' passage page a function that runs this dialog. It returns false on cancel and
// leaves the three strings as they were; they are written only after acceptance, when both codes
// have passed RaisonRefus. The sub-class may be empty.
void InstallCreationClasseHook()
{
    TPagePassage::SetDemandeNouvelleClasse(
        [](QWidget *parent, QString &classeCode, QString &grilleCode, QString &sousClasse) {
            TFrmCreationClasse dialogue(parent);
            if (dialogue.ShowModal() != QDialog::Accepted)
                return false;
            classeCode = dialogue.CodeClasse();
            grilleCode = dialogue.CodeGrille();
            sousClasse = dialogue.SousClasse();
            return true;
        });
}
