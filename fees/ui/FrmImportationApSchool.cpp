/*
 * Imports an ApSchool CSV in two steps: LoadFile reads and matches the persons and lists them,
 * then Transfer moves their balances. Both Transfer and the print path work on m_lignes, so a file
 * has to be loaded before either has anything to handle. The options are read from the controls
 * afresh at each step. A print message reaches customEvent, which builds one report for pupils and
 * one for staff through the hidden ListView2.
 */
#include "fees/ui/FrmImportationApSchool.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Portrait A4: the number, then the list's columns side by side.
QByteArray ModeleNonIdentifiesApSchool(int colonnes)
{
    // The A4 width in points, less the two 36-point margins declared in the JSON below: 523.3
    // remain.
    const double largeurPage = 595.3 - 72;
    const double numero = 30;
    // Five columns beside the number give (523.3 - 30) / 5 = 98.66 points each. The max keeps a
    // count of zero from dividing by zero.
    const double largeur = (largeurPage - numero) / std::max(1, colonnes);
    // Writes one text box as a JSON object. `extra` is appended as it stands after the text, so it
    // has to begin with a comma or be empty.
    auto memo = [](double x, double y, double w, double h, const QString &texte, const QString &extra) {
        return QStringLiteral(R"({"type": "memo", "x": %1, "y": %2, "width": %3, "height": %4, "text": "%5"%6})")
            .arg(x)
            .arg(y)
            .arg(w)
            .arg(h)
            .arg(texte, extra);
    };
    const QString cadre = QStringLiteral(R"(, "frame": {"sides": "all", "width": 0.5}, "font": {"size": 8})");
    const QString titre = QStringLiteral(
        R"(, "frame": {"sides": "all", "width": 0.5}, "fill": "#e6e6e6", "align": "center", "font": {"size": 8, "bold": true})"
        R"(, "stretch": true, "equalHeight": true)");
    const QStringList entete = {
        memo(0, 0, largeurPage / 2, 14, QStringLiteral("[NomEcole]"), QStringLiteral(R"(, "font": {"size": 9})")),
        memo(largeurPage / 2, 0, largeurPage / 2, 14, QStringLiteral("[AnneeScolaire]"),
             QStringLiteral(R"(, "align": "right", "font": {"size": 9})")),
        memo(0, 20, largeurPage, 22, QStringLiteral("[NomRapport]"),
             QStringLiteral(R"(, "align": "center", "font": {"size": 13, "bold": true})")),
        memo(0, 50, numero, 18, QStringLiteral("[COLREFTITLE]"), titre),
        memo(numero, 50, largeur, 18, QStringLiteral("[COLTITLE]"), titre),
    };
    // The single [COL] cell stands for all the data columns. Its left edge and width must equal
    // those given to the column band below, or the cells no longer line up with the titles.
    const QStringList ligne = {memo(0, 0, numero, 15, QStringLiteral("[COLREF]"), cadre),
                               memo(numero, 0, largeur, 15, QStringLiteral("[COL]"), cadre)};
    const QStringList pied = {
        memo(0, 4, largeurPage / 2, 14, QStringLiteral("[DATE]"), QStringLiteral(R"(, "font": {"size": 8})")),
        memo(largeurPage / 2, 4, largeurPage / 2, 14, QStringLiteral("Page [PAGE#] / [TOTALPAGES]"),
             QStringLiteral(R"(, "align": "right", "font": {"size": 8})"))};
    // Placeholders are filled by number, not by place: %2 is the column band's left edge and %5
    // its width. Chained arg calls scan text inserted earlier, so the views joined in first must
    // not contain a % followed by a digit.
    const QString json =
        QStringLiteral(R"({"title": "Soldes non identifiés", "pages": [{"paper": "A4", "orientation": "portrait", "margins": 36, "bands": [)"
                       R"({"type": "pageHeader", "name": "Entete", "height": 70, "views": [%1]},)"
                       R"({"type": "column", "name": "CrossData1", "dataset": "ColumnDataSet", "left": %2, "width": %5, "views": []},)"
                       R"({"type": "masterData", "name": "MasterData1", "dataset": "MasterDataSet", "height": 15, "views": [%3]},)"
                       R"({"type": "pageFooter", "name": "Pied", "height": 20, "views": [%4]}]}]})")
            .arg(entete.join(QLatin1Char(',')))
            .arg(numero)
            .arg(ligne.join(QLatin1Char(',')), pied.join(QLatin1Char(',')))
            .arg(largeur);
    return json.toUtf8();
}

} // namespace

// Builds the whole window in code. The widgets are children of the form, which deletes them; the
// data arrives later through SetEcole and LoadFile.
TFrmImportApSchool::TFrmImportApSchool(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmImportApSchool"));
    setWindowTitle(QStringLiteral("Importation AP School"));
    auto *layout = new QVBoxLayout(this);
    auto *haut = new QHBoxLayout;
    auto *options = new QFormLayout;
    dtpDateTransfert = new QDateEdit(this);
    dtpDateTransfert->setObjectName(QStringLiteral("dtpDateTransfert"));
    dtpDateTransfert->setCalendarPopup(true);
    dtpDateTransfert->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    options->addRow(QStringLiteral("Date du mouvement de transfert : "), dtpDateTransfert);
    auto coche = [this, options](const char *nom, const char *texte, bool cochee) {
        auto *c = new QCheckBox(QString::fromUtf8(texte), this);
        c->setObjectName(QLatin1String(nom));
        c->setChecked(cochee);
        options->addRow(QString(), c);
        return c;
    };
    chkEleves = coche("chkEleves", "Transfert des élèves", false);
    chkPersonnel = coche("chkPersonnel", "Transfert du personnel", false);
    chkSoldesNegatifs = coche("chkSoldesNegatifs", "Transférer les soldes négatifs", true);
    chkRechercheNom = coche("chkRechercheNom", "Rechercher par nom et prénom", false);
    chkIgnorerZero = coche("chkIgnorerZero", "Ignorer solde à 0", false);
    haut->addLayout(options, 1);
    auto *boutons = new QVBoxLayout;
    btnOuvrirFichier = new QPushButton(QStringLiteral("Ouvrir le fichier de données APSchool"), this);
    btnOuvrirFichier->setObjectName(QStringLiteral("btnOuvrirFichier"));
    btnTranferer = new QPushButton(QStringLiteral("Démarrer le transfert"), this);
    btnTranferer->setObjectName(QStringLiteral("btnTranferer"));
    // Stays off until LoadFile has succeeded, since there is nothing to transfer before that.
    btnTranferer->setEnabled(false);
    boutons->addWidget(btnOuvrirFichier);
    boutons->addWidget(btnTranferer);
    boutons->addStretch();
    haut->addLayout(boutons);
    memoStatut = new QPlainTextEdit(this);
    memoStatut->setObjectName(QStringLiteral("memoStatut"));
    memoStatut->setReadOnly(true);
    memoStatut->setMaximumHeight(90);
    memoStatut->hide();
    haut->addWidget(memoStatut, 1);
    layout->addLayout(haut);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Prénom"), QStringLiteral("Profil"),
                                QStringLiteral("Matricule / Niss"), QStringLiteral("Solde"),
                                QStringLiteral("Numéro Carte"), QStringLiteral("Solde Garderie"),
                                QStringLiteral("Remarques")});
    // A click on a header sorts by that column's text, ascending.
    ListView1->header()->setSectionsClickable(true);
    // Sorting moves the rows of the view only. m_lignes keeps its own order, so a row's position
    // must not be used as an index into it.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int colonne) { ListView1->sortItems(colonne, Qt::AscendingOrder); });
    layout->addWidget(ListView1, 1);
    // It is in no layout and is not shown: PrepareNonIdentifies fills it because the report takes
    // its columns from a list view.
    ListView2 = new QTreeWidget(this);
    ListView2->setObjectName(QStringLiteral("ListView2"));
    ListView2->hide();
    m_arbreRapport = new QTreeWidget(this);
    m_arbreRapport->hide();

    connect(btnOuvrirFichier, &QPushButton::clicked, this, [this] { btnOuvrirFichierClick(); });
    connect(btnTranferer, &QPushButton::clicked, this, [this] { Transfer(); });
}

// Before the first show only the pointer is kept, because showEvent will call FormShow. Afterwards
// the date is set again at once for the new school.
void TFrmImportApSchool::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
    if (m_montre)
        FormShow();
}

// Qt sends a show event each time the window reappears. m_montre lets only the first one set the
// date, so a date the user has changed survives hiding and showing.
void TFrmImportApSchool::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_montre) {
        m_montre = true;
        FormShow();
    }
}

// Proposes the end of the school year as the movement date. Without a school the date field is
// left as it is.
void TFrmImportApSchool::FormShow()
{
    if (m_ecole)
        dtpDateTransfert->setDate(m_ecole->GetDateFinAnnee().ToDate());
}

// Takes a snapshot of the controls. LoadFile and Transfer each take their own, so ticking the
// zero-balance box after loading does not change the list until the file is opened again.
TOptionsApSchool TFrmImportApSchool::Options() const
{
    TOptionsApSchool o;
    o.DateMouvement = TDateTime::FromDate(dtpDateTransfert->date());
    o.TransfertEleves = chkEleves->isChecked();
    o.TransfertPersonnel = chkPersonnel->isChecked();
    o.SoldesNegatifs = chkSoldesNegatifs->isChecked();
    o.RechercheNom = chkRechercheNom->isChecked();
    o.IgnorerSoldeZero = chkIgnorerZero->isChecked();
    return o;
}

// An empty path means the file dialog was cancelled; the list already loaded is then kept.
void TFrmImportApSchool::btnOuvrirFichierClick()
{
    const QString chemin = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("*.csv"));
    if (!chemin.isEmpty())
        LoadFile(chemin);
}

// The former list, its rows and the transfer button are cleared before anything can fail. A
// missing school or an unreadable file therefore leaves an empty window, not the previous file's
// rows.
void TFrmImportApSchool::LoadFile(const QString &chemin)
{
    memoStatut->clear();
    ListView1->clear();
    m_lignes.clear();
    btnTranferer->setEnabled(false);
    if (!m_ecole)
        return;
    const TOptionsApSchool options = Options();
    TComptesApSchool comptes;
    try {
        // Reading and matching work on a local vector that is moved into m_lignes last. If either
        // step throws, m_lignes stays empty as cleared above.
        std::vector<TLigneApSchool> lignes = ReadApSchoolFile(chemin, options.IgnorerSoldeZero);
        comptes = MatchApSchoolPersons(*m_ecole, lignes, options);
        m_lignes = std::move(lignes);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    QList<QTreeWidgetItem *> items;
    for (const TLigneApSchool &l : m_lignes)
        items << new QTreeWidgetItem({l.Nom, l.Prenom, l.Profil(), l.MatriculeNiss, l.Solde, l.NumeroCarte,
                                      l.SoldeGarderie, l.Remarques});
    ListView1->addTopLevelItems(items);
    memoStatut->setPlainText(QStringList({QStringLiteral("%1 personnes dans le fichier").arg(comptes.Personnes),
                                          QStringLiteral("%1 personnes inconnues").arg(comptes.Inconnues),
                                          QStringLiteral("%1 soldes positifs à transférer").arg(comptes.Positifs),
                                          QStringLiteral("%1 soldes négatifs à transférer").arg(comptes.Negatifs)})
                                 .join(QLatin1Char('\n')));
    btnTranferer->setEnabled(true);
    memoStatut->show();
}

// Needs at least one kind of recipient ticked, then a school. The closing message appears only
// when TransferApSchoolBalances returns without throwing.
void TFrmImportApSchool::Transfer()
{
    const TOptionsApSchool options = Options();
    if (!options.TransfertEleves && !options.TransfertPersonnel) {
        ShowWarning(QStringLiteral("Veuillez choisir les destinataires du transfert (élèves et/ou personnel)"));
        return;
    }
    if (!m_ecole)
        return;
    try {
        TransferApSchoolBalances(*m_ecole, m_lignes, options);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    ShowInfo(QStringLiteral("Transfert terminé"));
}

// Titles and cells must stay in step, so the childcare balance is added to both for pupils and to
// neither for staff: six titles for pupils, five for staff.
std::unique_ptr<TRapportListe> TFrmImportApSchool::PrepareNonIdentifies(bool personnel)
{
    ListView2->clear();
    QStringList titres{QStringLiteral("N°"), QStringLiteral("Nom"), QStringLiteral("Prénom"),
                       QStringLiteral("Matricule / Niss"), QStringLiteral("Solde Repas")};
    if (!personnel)
        titres << QStringLiteral("Solde Garderie");
    ListView2->setColumnCount(int(titres.size()));
    ListView2->setHeaderLabels(titres);
    int n = 0;
    for (const TLigneApSchool *l : NonIdentifiesApSchool(m_lignes, personnel)) {
        QStringList cellules{QString::number(++n), l->Nom, l->Prenom, l->MatriculeNiss, l->Solde};
        if (!personnel)
            cellules << l->SoldeGarderie;
        // An empty cell becomes a single space, so each cell handed to the report holds some text.
        for (QString &c : cellules)
            if (c.isEmpty())
                c = QStringLiteral(" ");
        ListView2->addTopLevelItem(new QTreeWidgetItem(cellules));
    }
    // Null tells customEvent to preview nothing: there is no one to list, or no school to give the
    // year's label. ListView2 has been refilled by then all the same.
    if (n == 0 || !m_ecole)
        return nullptr;
    // The number's title is not counted, as the layout has a cell of its own for it: six titles
    // make five columns for pupils, five make four for staff.
    auto rapport = std::make_unique<TRapportListe>(
        personnel ? QStringLiteral("Solde des membres du personnel non identifiés")
                  : QStringLiteral("Solde des élèves non identifiés"),
        ModeleNonIdentifiesApSchool(int(titres.size()) - 1), m_arbreRapport);
    rapport->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport->SetVariable(QStringLiteral("AnneeScolaire"), m_ecole->GetLibelleAnneeScolaire());
    rapport->SetColumnsFromListView(ListView2);
    return rapport;
}

// Answers the print message only and passes other events to the base class. A form that is not
// visible ignores the request.
void TFrmImportApSchool::customEvent(QEvent *event)
{
    if (static_cast<int>(event->type()) != MSG_IMPRESSION) {
        QWidget::customEvent(event);
        return;
    }
    if (!isVisible())
        return;
    // Pupils first, then staff, each previewed before the next is prepared. An error ends the
    // loop, so a failure on the pupils leaves the staff report out too.
    for (const bool personnel : {false, true}) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::unique_ptr<TRapportListe> rapport;
        try {
            rapport = PrepareNonIdentifies(personnel);
        } catch (const Exception &e) {
            // Override cursors stack, so each path has to restore the one set above. It is done
            // before the message or the preview opens, or these would show the wait cursor.
            QApplication::restoreOverrideCursor();
            ShowError(e.Message());
            return;
        }
        QApplication::restoreOverrideCursor();
        if (rapport)
            rapport->ShowReport();
    }
}

// No module is set, since the command goes to the menu and not to a module tab. SetEcole comes
// before show, so the first show event already finds the school and can set the date.
void InstallImportApSchoolCommand()
{
    TModuleCommand c;
    c.ObjectName = QStringLiteral("mnuImportationApSchool");
    c.Caption = QStringLiteral("Importation AP School");
    c.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmImportApSchool(parent); }, 0))
            return;
        auto *form = qobject_cast<TFrmImportApSchool *>(main.DockedForm());
        if (!form)
            return;
        form->SetEcole(main.Ecole());
        form->show();
    };
    RegisterMenuCommand(std::move(c));
}
