/*
 * Collects one earlier year of study: school year, class, option, school and certificates.
 * SetEcole has to come before the dialog is shown, because FormShow fills the lists at that moment
 * and takes the schools from it. While the user types, the second year box follows the first. done
 * blocks OK until the entries pass, and the const accessors then turn the boxes into values. The
 * year goes through VerifieAnneeHistorique in all three places, so the display, the validation and
 * the resulting date agree on what a valid year is.
 */
#include "students/ui/Frm_AjoutHistoriqueEtude.h"

#include "core/base/Messages.h"
#include "core/ui/InputControls.h"
#include "core/ui/QuioCombos.h"
#include "core/ui/LargeurColonne.h"
#include "model/school/Class_ListeEcole.h"
#include "model/school/QUIOCLASSE.h"
#include "students/HistoriqueEtudes.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Codes proposed in the study-year box. They are suggestions: the box also takes typed text, and
// done does not compare that text with this list.
const char *const kClassesAjoutHistorique[] = {
    "1 D1 1C",   "1 D1 2C",   "1 D1 2S",   "1 D1 1D",   "1 D1 2D",   "1 D1 2DS", "1 D2 3 SDO",
    "1 D2 3 G",  "1 D2 3 P",  "1 D2 3 TQ", "1 D2 3 TT", "1 D2 4 G",  "1 D2 4 P", "1 D2 4 TQ",
    "1 D2 4 TT", "1 D3 5 G",  "1 D3 5 P",  "1 D3 5 TQ", "1 D3 5 TT", "1 D3 6 G", "1 D3 6 P",
    "1 D3 6 TQ", "1 D3 6 TT", "1 D3 7 P",  "1 D3 7B P", "1 D3 7 TQ", "DASPA",    "FORME 3"};

// Stored as UTF-8 because of the accents, so FormShow must decode them with fromUtf8.
const char *const kCertificatsAjoutHistorique[] = {"CE2D",
                                                   "CESS",
                                                   "certificat d'étude",
                                                   "certificat de qualification",
                                                   "certificat de gestion",
                                                   "attestation de comp. compl.",
                                                   "CEB",
                                                   "attestation de comp. gen. ou spécif.",
                                                   "attestation de comp. prof. 2e degré",
                                                   "certif. qualification spécifique"};

// A year is digits only.
void FiltreChiffresAjoutHistorique(QChar &key)
{
    // The shared numeric filter runs first, then the comma is dropped as well, since a year has no
    // decimals. A null QChar stands for a refused key.
    FilterNumericKey(key);
    if (key == u',')
        key = QChar();
}

} // namespace

TFrmAjoutHistoriqueEtude::TFrmAjoutHistoriqueEtude(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAjoutHistoriqueEtude"));
    setWindowTitle(QStringLiteral("Historique des études"));
    auto *racine = new QVBoxLayout(this);

    lblTitre = new QLabel(QStringLiteral("Ajout d'une année d'étude précédemment suivie"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont gras = lblTitre->font();
    gras.setBold(true);
    gras.setPointSize(gras.pointSize() + 2);
    lblTitre->setFont(gras);
    racine->addWidget(lblTitre);

    auto *form = new QFormLayout;
    edAnneeScolaire1 = new QLineEdit(this);
    edAnneeScolaire1->setObjectName(QStringLiteral("edAnneeScolaire1"));
    edAnneeScolaire1->setMaxLength(4);
    SetControlColour(edAnneeScolaire1, RequiredColour());
    InstallKeyFilter(edAnneeScolaire1, FiltreChiffresAjoutHistorique);
    edAnneeScolaire2 = new QLineEdit(this);
    edAnneeScolaire2->setObjectName(QStringLiteral("edAnneeScolaire2"));
    // Read-only because its content is derived: edAnneeScolaire1Change rewrites it at each change
    // of the first box.
    edAnneeScolaire2->setReadOnly(true);
    auto *annees = new QHBoxLayout;
    annees->addWidget(edAnneeScolaire1);
    annees->addWidget(new QLabel(QStringLiteral("-"), this));
    annees->addWidget(edAnneeScolaire2);
    form->addRow(QStringLiteral("Année Scolaire : "), annees);

    cmbAnneeEtude = new TLUCombo(this);
    cmbAnneeEtude->setObjectName(QStringLiteral("cmbAnneeEtude"));
    SetControlColour(cmbAnneeEtude, RequiredColour());
    form->addRow(QStringLiteral("Année d'étude : "), cmbAnneeEtude);

    panAide = new QWidget(this);
    panAide->setObjectName(QStringLiteral("panAide"));
    auto *aide = new QHBoxLayout(panAide);
    auto *note = new QLabel(QStringLiteral("A partir du 2e degré, indiquez ici l'option suivie par l'élève \n"
                                           "dans l'établissement précédent. Le libellé doit être rédigé\n"
                                           "suivant les instructions définies dans la circulaire \n"
                                           "7622  - annexe 54 - point 10."),
                            panAide);
    note->setObjectName(QStringLiteral("lblNoteAide"));
    btnFermer = new QPushButton(QStringLiteral("Fermer"), panAide);
    btnFermer->setObjectName(QStringLiteral("btnFermer"));
    aide->addWidget(note, 1);
    aide->addWidget(btnFermer, 0, Qt::AlignBottom);
    // Starts hidden and takes no room in the form until the "?" link opens it.
    panAide->hide();
    form->addRow(panAide);

    edLibelleOption = new QLineEdit(this);
    edLibelleOption->setObjectName(QStringLiteral("edLibelleOption"));
    LieAColonne(edLibelleOption, QStringLiteral("ETUDES"), QStringLiteral("LIBELLE_OPTION"));
    // A label with a dummy link acts as a small help button. The link opens nothing by itself; the
    // label emits linkActivated, and the interaction flags below let both mouse and keyboard
    // trigger it.
    lblAide = new QLabel(QStringLiteral("<a href=\"#\">?</a>"), this);
    lblAide->setObjectName(QStringLiteral("lblAide"));
    lblAide->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    auto *option = new QHBoxLayout;
    option->addWidget(edLibelleOption, 1);
    option->addWidget(lblAide);
    form->addRow(QStringLiteral("Libellé officiel de l'option: "), option);

    cmbAncienneEcole = new TLUCombo(this);
    cmbAncienneEcole->setObjectName(QStringLiteral("cmbAncienneEcole"));
    form->addRow(QStringLiteral("Nom de l'établissement :"), cmbAncienneEcole);

    cmbCertificat = new TCheckedComboBox(this);
    cmbCertificat->setObjectName(QStringLiteral("cmbCertificat"));
    form->addRow(QStringLiteral("Certificat(s) obtenu(s) : "), cmbCertificat);
    racine->addLayout(form);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addWidget(btnOK);
    boutons->addWidget(btnAnnuler);
    racine->addLayout(boutons);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged also fires when the text is set by code, so the second year stays in step in
    // that case too.
    connect(edAnneeScolaire1, &QLineEdit::textChanged, this, [this] { edAnneeScolaire1Change(); });
    connect(lblAide, &QLabel::linkActivated, this, [this] { lblAideClick(); });
    connect(btnFermer, &QPushButton::clicked, this, [this] { btnFermerClick(); });
    // Listens to the line edit inside the combo box, which exists only while the box is editable.
    connect(cmbAnneeEtude->lineEdit(), &QLineEdit::returnPressed, this, [this] { cmbAnneeEtudeAccept(); });
}

void TFrmAjoutHistoriqueEtude::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

void TFrmAjoutHistoriqueEtude::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The lists are rebuilt only at a real opening. Doing it on a spontaneous show, such as a
    // restore, would wipe the choices already made.
    if (!event->spontaneous())
        FormShow();
}

void TFrmAjoutHistoriqueEtude::FormShow()
{
    // Each list is emptied before it is filled, so showing the same dialog again does not
    // duplicate the entries.
    cmbAnneeEtude->clear();
    for (const char *code : kClassesAjoutHistorique)
        cmbAnneeEtude->addItem(QString::fromUtf8(code));
    // A combo box selects its first row when items are added to an empty list. Resetting to -1
    // leaves the class for the user to choose.
    cmbAnneeEtude->setCurrentIndex(-1);
    cmbCertificat->clear();
    for (const char *certificat : kCertificatsAjoutHistorique)
        cmbCertificat->AddCheckItem(QString::fromUtf8(certificat));
    cmbAncienneEcole->clear();
    // Without a year set the school list stays empty, and EcoleId then returns 0.
    if (m_ecole) {
        TEcoleLines ecoles;
        m_ecole->GetListeEcole()->FillStrings(ecoles);
        // The identifier travels with the name as item data, which is what EcoleId reads back. A
        // line without a school object gets 0, the same value as no school.
        for (const auto &[nom, ecole] : ecoles)
            cmbAncienneEcole->addItem(nom, ecole ? ecole->Id : 0);
    }
    cmbAncienneEcole->setCurrentIndex(-1);
}

void TFrmAjoutHistoriqueEtude::edAnneeScolaire1Change()
{
    int annee = 0;
    // An empty message means the year is valid and annee has been filled. Typing 2019 shows 2020;
    // while the year is incomplete or refused the second box is blank, so no stale value remains.
    if (VerifieAnneeHistorique(edAnneeScolaire1->text(), annee).isEmpty())
        edAnneeScolaire2->setText(QString::number(annee + 1));
    else
        edAnneeScolaire2->clear();
}

void TFrmAjoutHistoriqueEtude::lblAideClick()
{
    // Tests isHidden and not isVisible: the first tells whether the panel itself was hidden,
    // whatever the state of its parents.
    panAide->setVisible(panAide->isHidden());
}

void TFrmAjoutHistoriqueEtude::btnFermerClick()
{
    panAide->hide();
}

void TFrmAjoutHistoriqueEtude::cmbAnneeEtudeAccept()
{
    // MatchFixedString compares whole texts without regard to case, so "1 d1 1c" is recognised as
    // "1 D1 1C".
    if (cmbAnneeEtude->findText(cmbAnneeEtude->currentText(), Qt::MatchFixedString) < 0) {
        cmbAncienneEcole->setCurrentIndex(-1);
        // Resetting the index is not enough for an editable box, so its typed text is cleared as
        // well.
        cmbAncienneEcole->clearEditText();
    }
}

void TFrmAjoutHistoriqueEtude::done(int resultat)
{
    if (resultat == QDialog::Accepted) {
        // The first box that fails stops the checks, so the user deals with one problem at a time.
        if (!CheckRequiredControl(edAnneeScolaire1) || !CheckRequiredControl(cmbAnneeEtude))
            return;
        int annee = 0;
        const QString refus = VerifieAnneeHistorique(edAnneeScolaire1->text(), annee);
        if (!refus.isEmpty()) {
            // The text returned by the check is shown as it is, then the focus goes back to the
            // box to correct.
            ShowWarning(refus);
            edAnneeScolaire1->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QDialog::done(resultat);
}

QString TFrmAjoutHistoriqueEtude::ClasseCode() const
{
    // Returns what the box shows, which may be a text typed by hand and absent from the list.
    return cmbAnneeEtude->currentText().trimmed();
}

TDateTime TFrmAjoutHistoriqueEtude::DateInscription() const
{
    int annee = 0;
    // A refused year gives a default TDateTime. After a close with OK this cannot happen, since
    // done applied the same check.
    if (!VerifieAnneeHistorique(edAnneeScolaire1->text(), annee).isEmpty())
        return TDateTime();
    // The school year is represented by its first day: 2019 gives 1 September 2019.
    return TDateTime::EncodeDate(annee, 9, 1);
}

QString TFrmAjoutHistoriqueEtude::LibelleOption() const
{
    return edLibelleOption->text().trimmed();
}

int TFrmAjoutHistoriqueEtude::EcoleId() const
{
    // The typed name decides: the list's current row may lag behind it.
    const int index =
        cmbAncienneEcole->findText(cmbAncienneEcole->currentText().trimmed(), Qt::MatchFixedString);
    // A name that is not in the list gives 0, so a school typed freely is not kept by this
    // accessor.
    return index < 0 ? 0 : cmbAncienneEcole->itemData(index).toInt();
}
