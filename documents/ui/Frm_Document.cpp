/*
 * Edits the plain-text templates of the standard letters and previews them with a sample pupil.
 * Showing the window opens a query on the known codes and fills the list of letters in the same
 * order, so a place in the list stands for a record. The memo is not bound to the query:
 * AfficheRapport copies the record into it and PosteRapport copies it back. The query's own state
 * tells whether editing is under way. The commands for editing, saving and cancelling arrive as
 * window messages through customEvent.
 */
#include "documents/ui/Frm_Document.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/Droits.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "documents/LetterPrinting.h"
#include "documents/LetterTemplates.h"
#include "documents/ui/ApercuLetters.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/DbError.h"
#include "platform/TMemTable.h"
#include "platform/TQuery.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The discipline letters print from a document row, the others for a pupil.
bool FrmDocumentIsDisciplineLetter(const QString &code)
{
    // Decides which way btnAppercuClick prints. A new letter printed from a document row has to be
    // named here too, or its preview goes through PrintLetter.
    return code == QLatin1String("LETRETPAR") || code == QLatin1String("LETRENPAR") ||
           code == QLatin1String("BILLETRETE");
}

// The memo shows line feeds; the templates keep CR LF.
QString FrmDocumentMemoText(const QString &contenu)
{
    QString text = contenu;
    // The pair goes first: replacing lone CRs before it would turn one CR LF into two line feeds
    // and double the line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString FrmDocumentStoredText(const QString &memo)
{
    QString text = memo;
    // Expects lone line feeds, as the memo gives them; a text already in CR LF would come out as
    // CR CR LF.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

QString FrmDocumentHeure(int hour, int minute)
{
    // Both numbers are padded to two digits: 13 and 0 give "13h00", 9 and 5 give "09h05".
    return QStringLiteral("%1h%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

} // namespace

const QStringList &LetterTemplateCodes()
{
    // The window lists only templates whose code is here. The query makes one parameter for each
    // entry, so adding a code needs no other change in OuvreRapports.
    static const QStringList codes = {
        QStringLiteral("LTRABS_CAJ"), QStringLiteral("LTRABS30MI"), QStringLiteral("LTRABS30MA"),
        QStringLiteral("LTRABS10MI"), QStringLiteral("LTRABS20MA"), QStringLiteral("LTRABS10MA"),
        QStringLiteral("LTRABS20MI"), QStringLiteral("LETRETPAR"),  QStringLiteral("LETRENPAR"),
        QStringLiteral("BILLETRETE"), QStringLiteral("LTR_PMS_MI"), QStringLiteral("LTR_PMS_MA"),
    };
    return codes;
}

// Without a data module the query is made on no database. Nothing is read here in either case: the
// letters are loaded by showEvent.
TFrmDocument::TFrmDocument(QWidget *parent)
    : QWidget(parent), lblTitre(new QLabel(QStringLiteral("Gestion des Documents Types"), this)),
      lblRapport(new QLabel(QStringLiteral("Liste des rapports:"), this)), cmbRapport(new QComboBox(this)),
      btnAppercu(new QToolButton(this)), pnlCentre(new QWidget(this)),
      lblChamps(new QLabel(QStringLiteral("Champs d'informations:"), pnlCentre)),
      ComboBox1(new QComboBox(pnlCentre)),
      lblFormat(new QLabel(QStringLiteral("Format de la ligne :"), pnlCentre)),
      cmbFormat(new QComboBox(pnlCentre)), memRapport(new QPlainTextEdit(pnlCentre)),
      edtCodeRapport(new QLineEdit(this)), edtDescription(new QLineEdit(this)),
      m_qryRapport(std::make_unique<TQuery>(DataModule1 ? DataModule1->DBItm : nullptr))
{
    setObjectName(QStringLiteral("FrmDocument"));
    setWindowTitle(QStringLiteral("Gestion des Documents"));
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont titre = lblTitre->font();
    titre.setBold(true);
    titre.setPointSize(12);
    lblTitre->setFont(titre);
    lblRapport->setObjectName(QStringLiteral("lblRapport"));
    lblRapport->setBuddy(cmbRapport);
    cmbRapport->setObjectName(QStringLiteral("cmbRapport"));
    cmbRapport->setMaxVisibleItems(13);
    cmbRapport->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    btnAppercu->setObjectName(QStringLiteral("btnAppercu"));
    btnAppercu->setToolTip(QStringLiteral("Aperçu du document"));
    btnAppercu->setText(QStringLiteral("Aperçu"));
    btnAppercu->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnAppercu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pnlCentre->setObjectName(QStringLiteral("pnlCentre"));
    lblChamps->setObjectName(QStringLiteral("lblChamps"));
    lblChamps->setBuddy(ComboBox1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The label is what the user sees; the name kept as item data is what gets inserted in the
    // template.
    for (const TLetterPlaceholder &p : LetterPlaceholders())
        ComboBox1->addItem(QString::fromUtf8(p.pickerLabel), QLatin1String(p.name));
    // The two pickers work as menus: they show no choice, and go back to none after each
    // insertion.
    ComboBox1->setCurrentIndex(-1);
    lblFormat->setObjectName(QStringLiteral("lblFormat"));
    lblFormat->setBuddy(cmbFormat);
    cmbFormat->setObjectName(QStringLiteral("cmbFormat"));
    for (const TLetterMarker &m : LetterMarkers())
        cmbFormat->addItem(QString::fromUtf8(m.pickerLabel), QLatin1String(m.marker));
    cmbFormat->setCurrentIndex(-1);
    memRapport->setObjectName(QStringLiteral("memRapport"));
    // Without wrapping, a line on screen is a line of the template.
    memRapport->setLineWrapMode(QPlainTextEdit::NoWrap);
    memRapport->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memRapport->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edtCodeRapport->setObjectName(QStringLiteral("edtCodeRapport"));
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    // These two stay hidden and only hold the code and description of the current record.
    edtCodeRapport->setReadOnly(true);
    edtDescription->setReadOnly(true);
    edtCodeRapport->hide();
    edtDescription->hide();

    auto *pickers = new QHBoxLayout;
    pickers->addWidget(lblChamps);
    pickers->addWidget(ComboBox1, 1);
    pickers->addSpacing(12);
    pickers->addWidget(lblFormat);
    pickers->addWidget(cmbFormat, 1);
    auto *centre = new QVBoxLayout(pnlCentre);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addLayout(pickers);
    centre->addWidget(memRapport, 1);

    auto *haut = new QHBoxLayout;
    haut->addWidget(lblRapport);
    haut->addWidget(cmbRapport, 1);
    haut->addWidget(btnAppercu);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitre);
    layout->addLayout(haut);
    layout->addWidget(pnlCentre, 1);

    // The activated signal answers to the user alone, so filling the list in OuvreRapports does
    // not set off cmbRapportChange.
    connect(cmbRapport, &QComboBox::activated, this, &TFrmDocument::cmbRapportChange);
    connect(ComboBox1, &QComboBox::activated, this, &TFrmDocument::ComboBox1Select);
    connect(cmbFormat, &QComboBox::activated, this, &TFrmDocument::cmbFormatSelect);
    connect(btnAppercu, &QToolButton::clicked, this, &TFrmDocument::btnAppercuClick);

    SetLectureSeule(true);
}

TFrmDocument::~TFrmDocument() = default;

void TFrmDocument::SetEcole(TEcole *ecole)
{
    // Borrowed, not owned. It is replaced when the school year changes, and the preview copes with
    // null.
    m_ecole = ecole;
}

void TFrmDocument::SetApercu(TFrmApercu *apercu)
{
    // Optional and not owned: without it the preview uses the program's window, or makes one for
    // the occasion.
    m_apercu = apercu;
}

bool TFrmDocument::IsEditing() const
{
    // No flag is kept beside the query's state, so Edit, Post and Cancel are what start and end
    // the editing.
    const TDataSetState state = m_qryRapport->State();
    return state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
}

void TFrmDocument::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A text being edited is never thrown away by the window showing again.
    if (IsEditing())
        return;
    SetLectureSeule(true);
    // Reads the letters again and returns to the first one, whichever was shown before.
    OuvreRapports();
}

void TFrmDocument::OuvreRapports()
{
    TQuery &q = *m_qryRapport;
    q.Close();
    // Asks for a result that can be modified, which Modifier and PosteRapport rely on to edit the
    // record in place.
    q.SetRequestLive(true);
    q.SQL().Clear();
    QStringList params;
    // Names run from 1, so 12 codes give :sCode1 to :sCode12; the loop below binds the same names
    // from indexes 0 to 11.
    for (int i = 1; i <= LetterTemplateCodes().size(); ++i)
        params << QStringLiteral(":sCode%1").arg(i);
    q.SQL().Add(QStringLiteral("SELECT * FROM DOCUMENTS"));
    q.SQL().Add(QStringLiteral("WHERE CODE_DOC IN (") + params.join(QStringLiteral(", ")) + QLatin1Char(')'));
    q.SQL().Add(QStringLiteral("ORDER BY CODE_DOC"));
    for (int i = 0; i < LetterTemplateCodes().size(); ++i)
        q.ParamByName(QStringLiteral("sCode%1").arg(i + 1)).SetAsString(LetterTemplateCodes().at(i));
    q.Open();

    cmbRapport->clear();
    // One item for each record, in the query's order. cmbRapportChange counts on this, so no item
    // may be sorted, skipped or added.
    for (q.First(); !q.Eof(); q.Next())
        cmbRapport->addItem(q.FieldByName(QStringLiteral("DESCRIPTION")).AsString(),
                            q.FieldByName(QStringLiteral("CODE_DOC")).AsString());
    // The loop left the query past its end; back to the first record, to agree with item 0.
    q.First();
    cmbRapport->setCurrentIndex(q.IsEmpty() ? -1 : 0);
    AfficheRapport();
}

void TFrmDocument::AfficheRapport()
{
    TQuery &q = *m_qryRapport;
    // A closed or empty query blanks the controls instead of reading a field.
    const bool row = q.Active() && !q.IsEmpty();
    auto field = [&](const char *name) {
        return row ? q.FieldByName(QLatin1String(name)).AsString() : QString();
    };
    edtCodeRapport->setText(field("CODE_DOC"));
    edtDescription->setText(field("DESCRIPTION"));
    memRapport->setPlainText(FrmDocumentMemoText(field("CONTENU")));
}

void TFrmDocument::SetLectureSeule(bool readOnly)
{
    // A read-only memo passes Tab on to the next control; while it is
    // edited, Tab types a tab into the template.
    SetControlsReadOnly(pnlCentre, readOnly);
    // Another letter is chosen once this one is saved or cancelled.
    cmbRapport->setEnabled(readOnly);
}

void TFrmDocument::cmbRapportChange(int index)
{
    // Leaving the record during editing is ruled out here as well as by the disabled list.
    if (index < 0 || IsEditing() || !m_qryRapport->Active())
        return;
    // Records count from 1 and items from 0: the third letter is item 2 and record 3.
    m_qryRapport->SetRecNo(index + 1);
    AfficheRapport();
}

void TFrmDocument::Modifier()
{
    if (!m_qryRapport->Active() || m_qryRapport->IsEmpty()) {
        ShowMessage(QStringLiteral("La base de données ne contient aucun rapport !"));
        return;
    }
    // The query enters editing before the memo opens, so the memo is never writable without a
    // record to save into.
    m_qryRapport->Edit();
    SetLectureSeule(false);
    memRapport->setFocus();
}

bool TFrmDocument::PosteRapport()
{
    // The right is required at the point of writing, before the field is touched, so that saving
    // and previewing both pass through it.
    ExigeDroit();
    TQuery &q = *m_qryRapport;
    q.FieldByName(QStringLiteral("CONTENU")).SetAsString(FrmDocumentStoredText(memRapport->toPlainText()));
    try {
        q.Post();
    } catch (const EDatabaseError &e) {
        // Only a record changed by someone else gives false; other errors go up. On false,
        // Enregistrer leaves the memo open with its text and the preview is not printed.
        if (e.Kind() != DbErrorKind::RowChanged)
            throw;
        ShowError(e.Message());
        return false;
    }
    return true;
}

void TFrmDocument::Enregistrer()
{
    if (!IsEditing())
        return;
    if (!PosteRapport())
        return;
    SetLectureSeule(true);
}

void TFrmDocument::Annuler()
{
    // Cancelling restores the record alone; the memo holds its own copy, so AfficheRapport has to
    // fill it again.
    m_qryRapport->Cancel();
    AfficheRapport();
    SetLectureSeule(true);
}

void TFrmDocument::InsereDansMemo(const QString &text)
{
    // Goes in at the cursor and replaces any selected text. The focus then returns to the memo so
    // that typing can go on.
    memRapport->insertPlainText(text);
    memRapport->setFocus();
}

void TFrmDocument::ComboBox1Select(int index)
{
    if (index < 0)
        return;
    const QString name = ComboBox1->itemData(index).toString();
    ComboBox1->setCurrentIndex(-1);
    InsereDansMemo(name);
}

void TFrmDocument::cmbFormatSelect(int index)
{
    if (index < 0)
        return;
    const QString marker = cmbFormat->itemData(index).toString();
    cmbFormat->setCurrentIndex(-1);
    InsereDansMemo(marker);
}

void TFrmDocument::RemplitLigneExemple(TMemTable &rows, TEleve &eleve) const
{
    // Builds the single row a discipline letter prints from: the pupil, address, class and school
    // are real, the sanction is made up.
    const TSchoolLetterIdentity school = SchoolLetterIdentity();
    const tAdresseEleve adresse = eleve.GetAdresse();
    // Fixed days, a Monday to a Wednesday, so the sample sanction reads the same whenever it is
    // printed; only DateLongJour follows the clock.
    const TDateTime lundi = TDateTime::EncodeDate(2024, 11, 4);
    const TDateTime mardi = TDateTime::EncodeDate(2024, 11, 5);
    const TDateTime mercredi = TDateTime::EncodeDate(2024, 11, 6);
    const QString quote = QStringLiteral("\"");
    // Each name must be a field of the table. In the address, number 12 with box 3 gives "12 bte
    // 3", and a blank box leaves "12".
    const std::pair<const char *, QString> values[] = {
        {"DateLongJour", FormatDateLong(Clock::Today())},
        {"PrenomEleve", eleve.PRENOM},
        {"NomEleve", eleve.GetNomMajuscule()},
        {"PrenomResponsable", adresse.PrenomDestinataire},
        {"NomResponsable", adresse.NomDestinataire},
        {"RueResponsable", adresse.ADRESSE},
        {"NumeroResponsable", adresse.NUM_BOITE.trimmed().isEmpty()
                                  ? adresse.NUMERO
                                  : adresse.NUMERO + QStringLiteral(" bte ") + adresse.NUM_BOITE},
        {"CodeResponsable", adresse.CODE_POSTAL},
        {"LocaliteResponsable", adresse.LOCALITE},
        {"Classe", eleve.Classe ? eleve.Classe->GetLibelle() : QString()},
        {"ParamUser", QString::number(eleve.ELEVE_ID)},
        {"LibelleSanction", QStringLiteral(" \"< sanction attribuée >\" ")},
        {"HoraireSanction", FormatDayMonth(lundi) + QStringLiteral(", ") + FormatDayMonth(mardi) +
                                QStringLiteral(" à ") + FrmDocumentHeure(13, 0) + QStringLiteral(", ") +
                                FormatDayMonth(mercredi) + QStringLiteral(" de ") + FrmDocumentHeure(14, 0) +
                                QStringLiteral(" à ") + FrmDocumentHeure(16, 0)},
        {"DateSanction", FormatDateShort(lundi)},
        {"HeureSanction", FormatTimeShort(TDateTime::EncodeTime(13, 0, 0))},
        {"LieuSanction", QStringLiteral("ici s'imprime le lieu de la sanction")},
        {"ResumeFait", quote + QStringLiteral("< résumé ou détail du fait >") + quote},
        {"SanctionReportee", QStringLiteral("Report de Sanction")},
        {"NomProf", QStringLiteral("Jean Exemple")},
        {"Travail", quote + QStringLiteral("< travail imposé >") + quote},
        {"LibelleEcole", school.nom},
        {"AdresseEcole", school.adresse},
        {"NumeroEcole", school.numero},
        {"CP_Ecole", school.codePostal},
        {"LocaliteEcole", school.localite},
    };
    rows.Append();
    for (const auto &[field, value] : values)
        rows.SetValue(QLatin1String(field), value);
    rows.Post();
}

void TFrmDocument::btnAppercuClick()
{
    TQuery &q = *m_qryRapport;
    if (IsEditing()) {
        // The text is saved before it is printed, and the editing goes on.
        if (!PosteRapport())
            return;
        // Posting ended the editing, so it is opened again at once; the memo was never locked and
        // the user carries on.
        q.Edit();
    }
    if (!q.Active() || q.IsEmpty()) {
        ShowMessage(QStringLiteral("La base de données ne contient aucun rapport !"));
        return;
    }
    const QString code = q.FieldByName(QStringLiteral("CODE_DOC")).AsString();
    // Both letter kinds need a pupil. A missing school, class or pupil all end in a null `eleve`
    // and the warning below.
    TClasse *classe = m_ecole && m_ecole->NbClasses() > 0 ? m_ecole->GetClasse(0) : nullptr;
    TEleve *eleve = classe ? classe->GetEleve(0) : nullptr;
    if (!eleve) {
        ShowWarning(
            QStringLiteral("L'aperçu s'imprime pour le premier élève de la première classe de l'année, "
                           "qui n'en a pas."));
        return;
    }
    // Declared out here so that a window made for the occasion lasts until ShowModal has returned.
    std::unique_ptr<TFrmApercu> propre;
    TFrmApercu *apercu = m_apercu ? m_apercu : FrmApercu();
    if (!apercu) {
        propre = std::make_unique<TFrmApercu>(this);
        apercu = propre.get();
    }

    if (FrmDocumentIsDisciplineLetter(code)) {
        TMemTable &rows = ComposantModule().cdsRapport();
        // The table is shared through the module, so rows from an earlier print have to go before
        // the sample is added.
        rows.EmptyDataSet();
        RemplitLigneExemple(rows, *eleve);
        // The letter is printed between the opening and the closing of the job; keep the three
        // calls together.
        apercu->BeginPrintJob(1, 0);
        PrintUserDocument(*apercu, code, rows, false, false);
        apercu->EndPrintJob();
    } else {
        // Selects this pupil before PrintLetter is called for the same one.
        SelectLetterPupils(eleve->ELEVE_ID);
        PrintLetter(*apercu, {code, QString(), QString(), QString(), QString()}, 4, QString(), *eleve, true,
                    TLetterLogging::Never);
    }
    apercu->resize(800, 600);
    // Set before the window is shown, as it takes effect on showing.
    apercu->FitWidthOnShow = true;
    ShowModal(*apercu);
}

void TFrmDocument::customEvent(QEvent *event)
{
    // Compared as integers because the messages are the program's own numbers, not names of
    // QEvent::Type.
    switch (static_cast<int>(event->type())) {
    case MSG_MODIFIER:
        Modifier();
        break;
    case MSG_ENREGISTRER:
        Enregistrer();
        break;
    case MSG_ANNULER:
        Annuler();
        break;
    case MSG_ANNEE_CHANGEE:
        // The preview takes its pupil from m_ecole, so the pointer has to follow the main window
        // to the new year's school.
        if (TFrmMain *main = TFrmMain::Instance())
            m_ecole = main->Ecole();
        break;
    default:
        // 6029: letters are not created here.
        QWidget::customEvent(event);
        break;
    }
}

void RegisterLetterTemplatesCommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    command.ObjectName = QStringLiteral("btnGestionDocuments");
    command.Caption = QStringLiteral("Gestion des Documents");
    command.Action = [](TFrmMain &main) {
        main.DockModuleForm([](QWidget *parent) { return new TFrmDocument(parent); }, 0);
        // Gives null when nothing is docked or when the docked form is of another type; there is
        // then nothing to set up.
        auto *form = qobject_cast<TFrmDocument *>(main.DockedForm());
        if (!form)
            return;
        // The year message comes only on a change, so the school in use at opening has to be
        // handed over here.
        form->SetEcole(main.Ecole());
        form->show();
    };
    RegisterModuleCommand(std::move(command));
}
