/*
 * Brings a school's data back from table files, one tab per table: pupils, absences, grades,
 * comments, meals, fees and pupils' fees. On each tab a Load method picks a file through Ouvre,
 * parses its lines into a member vector and lists the records; the check and recreate methods then
 * work from that vector, not from the file, so loading comes first. Parsing, comparing and writing
 * are left to free functions, while the form keeps the records between clicks and shows counts,
 * icons and anomalies. Reassigning pupil ids also needs a completed pupil check, and the printed
 * report starts from the anomalies kept by the last grade check.
 */
#include "platformsync/ui/Frm_LumevalRecuperation.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "documents/ui/TRapportListe.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace recuperation;

namespace {

// With marque set, an untitled column 40 pixels wide is put before the given titles, so six titles
// make seven columns. Rows for such a list must therefore start with a cell for the mark, which
// may be empty. Without it, column 0 is the first titled column.
QTreeWidget *RecupListe(QWidget *parent, const QStringList &colonnes, bool marque = true)
{
    auto *l = new QTreeWidget(parent);
    l->setRootIsDecorated(false);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList titres = colonnes;
    if (marque)
        titres.prepend(QString());
    l->setHeaderLabels(titres);
    if (marque)
        l->setColumnWidth(0, 40);
    // The first four columns sort the list.
    QObject::connect(l->header(), &QHeaderView::sectionClicked, l, [l](int colonne) {
        if (colonne < 4)
            l->sortItems(colonne, Qt::AscendingOrder);
    });
    return l;
}

// Three pictures are possible: one for a missing record, one for a match by id, and the apply icon
// for any other value, IconeOk included. A new icon code shows as correct until it gets its own
// test here.
QIcon RecupIcone(int icone)
{
    QStyle *s = QApplication::style();
    if (icone == IconeManquant)
        return s->standardIcon(QStyle::SP_MessageBoxCritical);
    if (icone == IconeTrouveParId)
        return s->standardIcon(QStyle::SP_DialogYesButton);
    return s->standardIcon(QStyle::SP_DialogApplyButton);
}

// The icon goes on column 0, so this suits lists built with the mark column; cellules must hold
// the mark's text first. The code itself is also kept under Qt::UserRole. The list owns the item
// once it is added.
void RecupLigne(QTreeWidget *liste, const QStringList &cellules, int icone = IconeOk)
{
    auto *item = new QTreeWidgetItem(cellules);
    item->setIcon(0, RecupIcone(icone));
    item->setData(0, Qt::UserRole, icone);
    liste->addTopLevelItem(item);
}

// The page serves as context object of the connection, so Qt drops the connection when the page is
// destroyed. The actions capture the form, which is the ancestor of its pages and outlives their
// normal use.
QPushButton *RecupBouton(QWidget *parent, QLayout *layout, const QString &texte, const std::function<void()> &action)
{
    auto *b = new QPushButton(texte, parent);
    layout->addWidget(b);
    QObject::connect(b, &QPushButton::clicked, parent, action);
    return b;
}

// The anomaly list's page: the school, the year, the title, the columns of
// the list and the date of the edition.
QByteArray RecupModeleAnomalies(int colonnes)
{
    // Widths are in points: an A4 page is 595.3 wide and the 36 margin on both sides takes 72,
    // leaving 523.3. The first 30 go to the reference cell and the rest is shared equally: four
    // columns get 493.3 / 4, about 123.3 each. std::max keeps a count of zero from dividing by
    // zero.
    const double largeurPage = 595.3 - 72;
    const double numero = 30;
    const double largeur = (largeurPage - numero) / std::max(1, colonnes);
    // Builds one JSON text cell. The numbers go through plain %n markers, which QString writes
    // with a dot whatever the locale, as JSON requires. texte is inserted without escaping, so it
    // must hold no quote or backslash; extra is either empty or starts with its own comma.
    const auto memo = [](double x, double y, double w, double h, const QString &texte, const QString &extra) {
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
    // The title cells start at 50 and are 18 high, so they end at 68, inside the header band's
    // height of 70. Moving them down or making them taller means raising that height too.
    const QStringList entete = {
        memo(0, 0, largeurPage / 2, 14, QStringLiteral("[NomEcole]"), QStringLiteral(R"(, "font": {"size": 9})")),
        memo(largeurPage / 2, 0, largeurPage / 2, 14, QStringLiteral("[AnneeScolaire]"),
             QStringLiteral(R"(, "align": "right", "font": {"size": 9})")),
        memo(0, 20, largeurPage, 22, QStringLiteral("[NomRapport]"),
             QStringLiteral(R"(, "align": "center", "font": {"size": 13, "bold": true})")),
        memo(0, 50, numero, 18, QStringLiteral("[COLREFTITLE]"), titre),
        memo(numero, 50, largeur, 18, QStringLiteral("[COLTITLE]"), titre),
    };
    const QStringList ligne = {memo(0, 0, numero, 15, QStringLiteral("[COLREF]"), cadre),
                               memo(numero, 0, largeur, 15, QStringLiteral("[COL]"), cadre)};
    const QStringList pied = {
        memo(0, 4, largeurPage / 2, 14, QStringLiteral("[EditionDu]"), QStringLiteral(R"(, "font": {"size": 8})")),
        memo(largeurPage / 2, 4, largeurPage / 2, 14, QStringLiteral("Page [PAGE#] / [TOTALPAGES]"),
             QStringLiteral(R"(, "align": "right", "font": {"size": 8})"))};
    // Markers are filled from the lowest number up, so the order of the arg calls matters: header
    // cells, left edge, row and footer cells together, then column width. The column band's left
    // edge is the width of the reference cell, which makes the repeated columns start right after
    // it.
    return QStringLiteral(R"({"title": "Anomalies LMV", "pages": [{"paper": "A4", "orientation": "portrait", "margins": 36, "bands": [)"
                          R"({"type": "pageHeader", "name": "Entete", "height": 70, "views": [%1]},)"
                          R"({"type": "column", "name": "CrossData1", "dataset": "ColumnDataSet", "left": %2, "width": %5, "views": []},)"
                          R"({"type": "masterData", "name": "MasterData1", "dataset": "MasterDataSet", "height": 15, "views": [%3]},)"
                          R"({"type": "pageFooter", "name": "Pied", "height": 20, "views": [%4]}]}]})")
        .arg(entete.join(QLatin1Char(',')))
        .arg(numero)
        .arg(ligne.join(QLatin1Char(',')), pied.join(QLatin1Char(',')))
        .arg(largeur)
        .toUtf8();
}

// An invalid date gives an empty string, so a record without a usable date shows a blank cell.
QString RecupDateTexte(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// Builds the tabs one after another, reusing p, v and h for the current page, its column and its
// button row. The button actions capture only the form, so reassigning these locals doesn't affect
// the earlier pages. Every widget gets a parent or joins a layout, which leaves its deletion to
// Qt.
TFrmLumevalRecuperation::TFrmLumevalRecuperation(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Récupérations données LMV"));
    auto *principal = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    principal->addWidget(Pages);
    const auto page = [this](const QString &titre) {
        auto *w = new QWidget(Pages);
        Pages->addTab(w, titre);
        return w;
    };
    const auto rangee = [](QVBoxLayout *v) {
        auto *h = new QHBoxLayout;
        v->addLayout(h);
        return h;
    };

    // Pupils.
    QWidget *p = page(QStringLiteral("Elèves"));
    auto *v = new QVBoxLayout(p);
    auto *h = rangee(v);
    RecupBouton(p, h, QStringLiteral("Ouvrir Fichier Table Eleves"), [this] { LoadPupils(); });
    RecupBouton(p, h, QStringLiteral("Démarrer la vérification"), [this] { CheckPupils(); });
    RecupBouton(p, h, QStringLiteral("Réattribuer les ELEVE_ID"), [this] { ReassignPupilIds(); });
    h->addStretch();
    lblEleves = new QLabel(p);
    v->addWidget(lblEleves);
    MemoEleves = new QPlainTextEdit(p);
    MemoEleves->setReadOnly(true);
    v->addWidget(MemoEleves, 1);
    ListeElevesBase = RecupListe(p, {QStringLiteral("Eleve ID"), QStringLiteral("Nom"), QStringLiteral("Prénom"),
                                     QStringLiteral("Classe"), QStringLiteral("Matricule"), QStringLiteral("ID LMV")});
    v->addWidget(ListeElevesBase, 2);
    ListeElevesNonTrouves = RecupListe(p, {QStringLiteral("Eleve ID"), QStringLiteral("Nom"), QStringLiteral("Prénom"),
                                           QStringLiteral("Classe"), QStringLiteral("Matricule")},
                                       false);
    v->addWidget(ListeElevesNonTrouves, 1);

    // Absences.
    p = page(QStringLiteral("Absences"));
    v = new QVBoxLayout(p);
    h = rangee(v);
    RecupBouton(p, h, QStringLiteral("Ouvrir Fichier Table Absences"), [this] { LoadAbsences(); });
    RecupBouton(p, h, QStringLiteral("Vérifier les absences"), [this] { CheckAbsences(); });
    RecupBouton(p, h, QStringLiteral("Recréer les absences"), [this] { RecreateAbsences(); });
    h->addStretch();
    auto *justifs = new QFormLayout;
    edtJustifAbsence = new QLineEdit(p);
    edtJustifRetard = new QLineEdit(p);
    // The fixed presence model.
    edtJustifPresent = new QLineEdit(QStringLiteral("19"), p);
    justifs->addRow(QStringLiteral("ID Justif Absence:"), edtJustifAbsence);
    justifs->addRow(QStringLiteral("ID Justif Retard:"), edtJustifRetard);
    justifs->addRow(QStringLiteral("ID Justif Présent:"), edtJustifPresent);
    v->addLayout(justifs);
    lblAbsences = new QLabel(p);
    v->addWidget(lblAbsences);
    MemoFichier = new QPlainTextEdit(p);
    MemoFichier->setReadOnly(true);
    v->addWidget(MemoFichier, 1);
    ListeAbsences = RecupListe(p, {QStringLiteral("Eleve ID"), QStringLiteral("Date"), QStringLiteral("Période"),
                                   QStringLiteral("Justifié"), QStringLiteral("Type Absence")});
    v->addWidget(ListeAbsences, 2);

    // Grades.
    p = page(QStringLiteral("Points"));
    v = new QVBoxLayout(p);
    h = rangee(v);
    RecupBouton(p, h, QStringLiteral("Ouvrir Fichier Table Points"), [this] { LoadGrades(); });
    RecupBouton(p, h, QStringLiteral("Démarrer la vérification"), [this] { CheckGrades(); });
    h->addStretch();
    h = rangee(v);
    chkInjecterPoints = new QCheckBox(QStringLiteral("Injecter les points"), p);
    chkCoteIncorrecte = new QCheckBox(QStringLiteral("Uniquement cote incorrecte"), p);
    chkElevesInconnus = new QCheckBox(QStringLiteral("Ne pas inclure les élèves inconnus"), p);
    chkMatieresExclues = new QCheckBox(QStringLiteral("Ne pas inclure les matières suivantes:"), p);
    edtMatieresExclues = new QLineEdit(p);
    // The casts give the braced list a single element type; without them, the mix of check box and
    // line edit pointers can't be deduced.
    for (QWidget *w : {static_cast<QWidget *>(chkInjecterPoints), static_cast<QWidget *>(chkCoteIncorrecte),
                       static_cast<QWidget *>(chkElevesInconnus), static_cast<QWidget *>(chkMatieresExclues),
                       static_cast<QWidget *>(edtMatieresExclues)})
        h->addWidget(w);
    h->addWidget(new QLabel(QStringLiteral("exemple : 200,202"), p));
    lblPoints = new QLabel(p);
    v->addWidget(lblPoints);
    MemoPoints = new QPlainTextEdit(p);
    MemoPoints->setReadOnly(true);
    v->addWidget(MemoPoints, 1);
    ListePoints = RecupListe(p, {QStringLiteral("Eleve ID"), QStringLiteral("Matiere ID"), QStringLiteral("Période"),
                                 QStringLiteral("Cote"), QStringLiteral("Comport."), QStringLiteral("Remarques")});
    v->addWidget(ListePoints, 2);
    ListeAnomaliesPoints = RecupListe(p, {QStringLiteral("Eleve ID"), QStringLiteral("Matiere ID"),
                                          QStringLiteral("Période"), QStringLiteral("Anomalies")});
    v->addWidget(ListeAnomaliesPoints, 1);

    // Comments.
    p = page(QStringLiteral("Commentaires"));
    v = new QVBoxLayout(p);
    h = rangee(v);
    RecupBouton(p, h, QStringLiteral("Ouvrir Fichier Table Commentaires"), [this] { LoadComments(); });
    RecupBouton(p, h, QStringLiteral("Démarrer la vérification"), [this] { CheckComments(); });
    chkInjecterCommentaires = new QCheckBox(QStringLiteral("Injecter les commentaires"), p);
    h->addWidget(chkInjecterCommentaires);
    h->addStretch();
    lblCommentaires = new QLabel(p);
    v->addWidget(lblCommentaires);
    ListeCommentaires = RecupListe(p, {QStringLiteral("Eleve ID"), QStringLiteral("Période"),
                                       QStringLiteral("Comportement"), QStringLiteral("Remarques")});
    v->addWidget(ListeCommentaires, 2);
    ListeAnomaliesCommentaires =
        RecupListe(p, {QStringLiteral("Eleve ID"), QStringLiteral("Période"), QStringLiteral("Anomalies")});
    v->addWidget(ListeAnomaliesCommentaires, 1);

    // Meals.
    p = page(QStringLiteral("Repas"));
    v = new QVBoxLayout(p);
    h = rangee(v);
    RecupBouton(p, h, QStringLiteral("Ouvrir Fichier Table Repas"), [this] { LoadMeals(); });
    RecupBouton(p, h, QStringLiteral("Recréer les repas"), [this] { RecreateMeals(); });
    h->addWidget(new QLabel(QStringLiteral("Date début repas"), p));
    edtDebutRepas = new QLineEdit(p);
    edtDebutRepas->setPlaceholderText(QStringLiteral("jj-mm-aaaa"));
    h->addWidget(edtDebutRepas);
    h->addStretch();
    lblRepas = new QLabel(p);
    v->addWidget(lblRepas);
    ListeRepas = RecupListe(p, {QStringLiteral("Eleve ID"), QStringLiteral("Repas Type ID"),
                                QStringLiteral("Date Repas"), QStringLiteral("Heure Repas"), QStringLiteral("Coût"),
                                QStringLiteral("Repas Eleve ID"), QStringLiteral("Personnel ID")});
    v->addWidget(ListeRepas, 1);

    // Fees.
    p = page(QStringLiteral("Frais"));
    v = new QVBoxLayout(p);
    h = rangee(v);
    RecupBouton(p, h, QStringLiteral("Ouvrir Fichier Frais"), [this] { LoadFees(); });
    RecupBouton(p, h, QStringLiteral("Recréer les frais"), [this] { RecreateFees(); });
    h->addWidget(new QLabel(QStringLiteral("Dernier ID Frais"), p));
    edtDernierFrais = new QLineEdit(p);
    h->addWidget(edtDernierFrais);
    h->addStretch();
    lblFrais = new QLabel(p);
    v->addWidget(lblFrais);
    ListeFrais = RecupListe(p, {QStringLiteral("Frais ID"), QStringLiteral("Libellé"), QStringLiteral("Cout"),
                                QStringLiteral("Date Frais"), QStringLiteral("Date Echéance")});
    v->addWidget(ListeFrais, 1);

    // Pupils' fees.
    p = page(QStringLiteral("Frais élèves"));
    v = new QVBoxLayout(p);
    h = rangee(v);
    RecupBouton(p, h, QStringLiteral("Ouvrir Fichier Frais Eleve"), [this] { LoadPupilFees(); });
    RecupBouton(p, h, QStringLiteral("Recréer les frais élèves"), [this] { RecreatePupilFees(); });
    h->addStretch();
    lblFraisEleves = new QLabel(p);
    v->addWidget(lblFraisEleves);
    ListeFraisEleves = RecupListe(
        p, {QStringLiteral("Frais Eleve ID"), QStringLiteral("Frais ID"), QStringLiteral("Eleve ID")});
    v->addWidget(ListeFraisEleves, 1);

    // File choice and printing are held as callables, so either can be replaced without touching
    // the methods that use them. The dialog returns an empty string when the user cancels.
    ChoixFichier = [this] { return QFileDialog::getOpenFileName(this, QStringLiteral("Fichier de Lumeval")); };
    ImprimeAnomalies = [](TRapportListe &rapport) { rapport.ShowReport(); };
}

// Child widgets are deleted by Qt through their parents, so nothing needs releasing by hand.
TFrmLumevalRecuperation::~TFrmLumevalRecuperation() = default;

// To be called before the actions that need the school: most checks, the recreations of absences,
// meals and fees, and the printing return silently while the pointer is null. The pointer is used
// again at every later click, so the school must stay alive as long as the form is in use.
void TFrmLumevalRecuperation::Init(TEcole *ecole)
{
    m_ecole = ecole;
}

// Common wrapper for the work behind the buttons: wait cursor on, work run at once, cursor
// restored, an Exception shown as a message. Because travail runs before Execute returns, the
// callers can capture their locals by reference. Nothing is rolled back here: what the work
// changed before throwing stays changed.
void TFrmLumevalRecuperation::Execute(const std::function<void()> &travail)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        travail();
        QApplication::restoreOverrideCursor();
    } catch (const Exception &e) {
        // Override cursors stack, so each path must undo the one set above. Restoring before
        // ShowError gives the user a normal cursor in the message box.
        QApplication::restoreOverrideCursor();
        ShowError(e.Message());
    }
}

// Shared first step of every Load method: asks for the file, reads its lines, shows them raw in
// the given pane and returns them for parsing.
QStringList TFrmLumevalRecuperation::Ouvre(QPlainTextEdit *pane)
{
    // Forgets the last pupil check, whichever table is being opened. ReassignPupilIds then refuses
    // to run until CheckPupils has been done again, so a maximum from an earlier file is not used
    // with newly loaded pupils.
    m_idMaximum = -1;
    const QStringList lignes = LignesFichier(ChoixFichier());
    pane->setPlainText(lignes.join(QLatin1Char('\n')));
    return lignes;
}

// Lists and vectors are emptied before the file is chosen, so no rows of a former load remain
// beside the new ones. The upper list shows the database pupils, not those of the file, and stays
// empty when no school is set; the label gives both counts for comparison.
void TFrmLumevalRecuperation::LoadPupils()
{
    ListeElevesBase->clear();
    ListeElevesNonTrouves->clear();
    m_eleves.clear();
    m_base.clear();
    const QStringList lignes = Ouvre(MemoEleves);
    Execute([&] {
        m_eleves = LitEleves(lignes);
        if (m_ecole)
            m_base = ElevesBase(*m_ecole);
        // Six cells for seven columns: the last one, the matching id from the file, stays blank
        // until CheckPupils has run.
        for (const TEleveBase &b : m_base)
            RecupLigne(ListeElevesBase, {QString(), QString::number(b.EleveId), b.Nom, b.Prenom, b.Classe, b.Matricule});
        lblEleves->setText(QStringLiteral("Fichier Extene : %1 élèves - Base de données : %2 élèves")
                               .arg(m_eleves.size())
                               .arg(m_base.size()));
    });
}

// Compares the two pupil vectors of LoadPupils and rebuilds both lists. The mark, icon and matched
// id are read from m_base after the comparison, and the same m_base later feeds the id map in
// ReassignPupilIds.
void TFrmLumevalRecuperation::CheckPupils()
{
    Execute([&] {
        const TVerificationEleves v = VerifieEleves(m_eleves, m_base);
        // Opens the way to ReassignPupilIds, which takes any value from 0 up as proof that a check
        // was made.
        m_idMaximum = v.IdMaximum;
        ListeElevesBase->clear();
        // An IdFichier of 0 means no matching id and gives an empty cell instead of a "0".
        for (const TEleveBase &b : m_base)
            RecupLigne(ListeElevesBase,
                       {b.Marque, QString::number(b.EleveId), b.Nom, b.Prenom, b.Classe, b.Matricule,
                        b.IdFichier ? QString::number(b.IdFichier) : QString()},
                       b.Icone);
        ListeElevesNonTrouves->clear();
        // This list has no mark column, so its rows are made directly: RecupLigne would put an
        // icon on the pupil's id. The class cell is left empty to keep the number under its own
        // title.
        for (const TEleveFichier &f : v.NonTrouves)
            ListeElevesNonTrouves->addTopLevelItem(
                new QTreeWidgetItem(QStringList{QString::number(f.EleveId), f.Nom, f.Prenom, QString(), f.Matricule}));
        lblEleves->setText(QStringLiteral("Elèves trouvé par ID: %1 élèves - Elèves trouvé par MAT: %2 élèves - "
                                          "Elèves non trouvés: %3 élèves")
                               .arg(v.ParId)
                               .arg(v.ParMatricule)
                               .arg(v.NonTrouves.size()));
    });
}

// Writes to the database: the map from old to new ids is built from the checked m_base and the
// highest id found, and that same maximum is passed on to the update. The form's own lists are not
// reloaded afterwards; the message asks for a restart instead.
void TFrmLumevalRecuperation::ReassignPupilIds()
{
    // -1 is the value set by Ouvre, so this stops a reassignment after a load without a check.
    if (m_idMaximum < 0) {
        ShowWarning(QStringLiteral("Veuillez démarrer la vérification au préalable"));
        return;
    }
    Execute([&] {
        ReattribueEleveIds(*DataModule1->DBItm, CarteReattribution(m_base, m_idMaximum), m_idMaximum);
        ShowInfo(QStringLiteral("Opération terminée. Veuillez redémarrer QUIO"));
    });
}

// Reads the absences into m_absences, which both CheckAbsences and RecreateAbsences use
// afterwards. Rows are added in the vector's order.
void TFrmLumevalRecuperation::LoadAbsences()
{
    ListeAbsences->clear();
    m_absences.clear();
    const QStringList lignes = Ouvre(MemoFichier);
    Execute([&] {
        // Filled by LitAbsences through a reference and shown beside the number of records
        // returned.
        int effacees = 0;
        m_absences = LitAbsences(lignes, effacees);
        for (const TAbsenceFichier &a : m_absences)
            RecupLigne(ListeAbsences, {a.Marque, QString::number(a.EleveId), RecupDateTexte(a.Date),
                                       QString::number(a.Heure), a.Justifie ? QStringLiteral("1") : QStringLiteral("0"),
                                       a.Type});
        lblAbsences->setText(QStringLiteral("%1 absences - %2 heures effacées sur le serveur")
                                 .arg(m_absences.size())
                                 .arg(effacees));
    });
}

// Looks up the loaded absences in the database. The outcome is read back from the Marque and Icone
// of each record, and the returned count goes to the label.
void TFrmLumevalRecuperation::CheckAbsences()
{
    Execute([&] {
        const int manquantes = VerifieAbsences(*DataModule1->DBItm, m_absences);
        // Row i is paired with record i, and the double bound stops at the shorter of the two, so
        // neither index can run past its end.
        for (int i = 0; i < ListeAbsences->topLevelItemCount() && i < int(m_absences.size()); ++i) {
            QTreeWidgetItem *item = ListeAbsences->topLevelItem(i);
            item->setText(0, m_absences[size_t(i)].Marque);
            item->setIcon(0, RecupIcone(m_absences[size_t(i)].Icone));
        }
        lblAbsences->setText(QStringLiteral("%1 absences manquantes").arg(manquantes));
    });
}

// Works on the absences in memory, with the three justification ids typed on the tab. The fields
// are read when the button is clicked, and toInt gives 0 for an empty or non-numeric text: a blank
// field passes 0, the preset "19" passes 19.
void TFrmLumevalRecuperation::RecreateAbsences()
{
    if (!m_ecole)
        return;
    Execute([&] {
        const TResultatRecreation r =
            RecreeAbsences(*DataModule1->DBItm, *m_ecole, m_absences, edtJustifAbsence->text().toInt(),
                           edtJustifRetard->text().toInt(), edtJustifPresent->text().toInt());
        ShowInfo(QStringLiteral("Procédure terminée\nHeures créées : %1\nHeures ignorées : %2").arg(r.Ecrites).arg(r.Ignorees));
    });
}

// Replaces the loaded grades and empties both lists, so the anomalies on screen don't outlive the
// grades they were found in. The mark column shows the record's Index here.
void TFrmLumevalRecuperation::LoadGrades()
{
    ListePoints->clear();
    ListeAnomaliesPoints->clear();
    m_points.clear();
    const QStringList lignes = Ouvre(MemoFichier);
    Execute([&] {
        m_points = LitPoints(lignes);
        for (const TPointFichier &pt : m_points)
            RecupLigne(ListePoints, {QString::number(pt.Index), QString::number(pt.EleveId),
                                     QString::number(pt.MatiereId), QString::number(pt.Periode), pt.Cote,
                                     pt.Comportement, pt.Remarque});
        lblPoints->setText(QStringLiteral("%1 points").arg(m_points.size()));
    });
}

// Checks the loaded grades against the school, with the two options as they are ticked at that
// moment. The result is kept in m_anomaliesPoints because PrintAnomalies starts from it later. The
// callback shows progress in the label, for example "12 / 340", until the anomaly count replaces
// it.
void TFrmLumevalRecuperation::CheckGrades()
{
    if (!m_ecole)
        return;
    Execute([&] {
        m_anomaliesPoints = VerifiePoints(*m_ecole, m_points, chkInjecterPoints->isChecked(),
                                          chkCoteIncorrecte->isChecked(), [this](int position, int total) {
                                              lblPoints->setText(QStringLiteral("%1 / %2").arg(position).arg(total));
                                          });
        for (int i = 0; i < ListePoints->topLevelItemCount() && i < int(m_points.size()); ++i)
            ListePoints->topLevelItem(i)->setIcon(0, RecupIcone(m_points[size_t(i)].Icone));
        ListeAnomaliesPoints->clear();
        // The leading empty cell is the mark column, which carries only the icon; every anomaly
        // gets the missing icon.
        for (const TAnomalie &a : m_anomaliesPoints)
            RecupLigne(ListeAnomaliesPoints, {QString(), a.Eleve, a.Matiere, a.Periode, a.Texte}, IconeManquant);
        lblPoints->setText(QStringLiteral("%1 anomalies").arg(m_anomaliesPoints.size()));
    });
}

// Same path as LoadGrades: both lists and the vector are emptied first, then the records are
// parsed and shown with their Index in the mark column.
void TFrmLumevalRecuperation::LoadComments()
{
    ListeCommentaires->clear();
    ListeAnomaliesCommentaires->clear();
    m_commentaires.clear();
    const QStringList lignes = Ouvre(MemoFichier);
    Execute([&] {
        m_commentaires = LitCommentaires(lignes);
        for (const TCommentaireFichier &c : m_commentaires)
            RecupLigne(ListeCommentaires, {QString::number(c.Index), QString::number(c.EleveId),
                                           QString::number(c.Periode), c.Commentaire1, c.Commentaire2});
        lblCommentaires->setText(QStringLiteral("%1 points").arg(m_commentaires.size()));
    });
}

// Follows CheckGrades, but the anomalies stay local: they are listed on this tab and are not part
// of the printed report, which covers grades.
void TFrmLumevalRecuperation::CheckComments()
{
    if (!m_ecole)
        return;
    Execute([&] {
        const auto anomalies = VerifieCommentaires(*m_ecole, m_commentaires, chkInjecterCommentaires->isChecked());
        for (int i = 0; i < ListeCommentaires->topLevelItemCount() && i < int(m_commentaires.size()); ++i)
            ListeCommentaires->topLevelItem(i)->setIcon(0, RecupIcone(m_commentaires[size_t(i)].Icone));
        ListeAnomaliesCommentaires->clear();
        for (const TAnomalie &a : anomalies)
            RecupLigne(ListeAnomaliesCommentaires, {QString(), a.Eleve, a.Periode, a.Texte}, IconeManquant);
        lblCommentaires->setText(QStringLiteral("%1 anomalies").arg(anomalies.size()));
    });
}

// Keeps the meals in m_repas for RecreateMeals. Costs are shown with two decimals, so 2.5 appears
// as "2.50"; the vector keeps the number itself.
void TFrmLumevalRecuperation::LoadMeals()
{
    ListeRepas->clear();
    m_repas.clear();
    const QStringList lignes = Ouvre(MemoFichier);
    Execute([&] {
        m_repas = LitRepas(lignes);
        for (const TRepasFichier &r : m_repas)
            RecupLigne(ListeRepas, {QString(), QString::number(r.EleveId), QString::number(r.RepasTypeId),
                                    RecupDateTexte(r.Date), r.Heure, QString::number(r.Cout, 'f', 2),
                                    QString::number(r.RepasEleveId), QString::number(r.ProfId)});
        lblRepas->setText(QStringLiteral("%1 repas").arg(m_repas.size()));
    });
}

// Hands the loaded meals and the start date to the database step, then reports how many were
// handled and how many were skipped.
void TFrmLumevalRecuperation::RecreateMeals()
{
    if (!m_ecole)
        return;
    // The pattern must stay in step with the field's jj-mm-aaaa hint: day, month and year
    // separated by hyphens. An empty or differently written text gives an invalid QDate, which is
    // passed on as it is.
    const QDate debut = QDate::fromString(edtDebutRepas->text().trimmed(), QStringLiteral("dd-MM-yyyy"));
    Execute([&] {
        const TResultatRecreation r = RecreeRepas(*DataModule1->DBItm, *m_ecole, m_repas, debut);
        ShowInfo(QStringLiteral("Procédure terminée\nRepas traités : %1\nRepas ignorés : %2").arg(r.Ecrites).arg(r.Ignorees));
    });
}

// Keeps the fees in m_frais for RecreateFees; the amount is shown with two decimals and the dates
// as text, while the vector keeps the typed values.
void TFrmLumevalRecuperation::LoadFees()
{
    ListeFrais->clear();
    m_frais.clear();
    const QStringList lignes = Ouvre(MemoFichier);
    Execute([&] {
        m_frais = LitFrais(lignes);
        for (const TFraisFichier &f : m_frais)
            RecupLigne(ListeFrais, {QString(), QString::number(f.FraisId), f.Libelle, QString::number(f.Montant, 'f', 2),
                                    RecupDateTexte(f.DateFrais), RecupDateTexte(f.DateEcheance)});
        lblFrais->setText(QStringLiteral("%1 frais").arg(m_frais.size()));
    });
}

// Needs the last fee id typed by the user as well as the loaded fees. From the school, just the
// school year is passed on.
void TFrmLumevalRecuperation::RecreateFees()
{
    if (!m_ecole)
        return;
    // ok tells a typed 0 from an unusable entry, since toInt returns 0 for both: "0" goes ahead,
    // while an empty field or "12a" brings the warning and nothing is written.
    bool ok = false;
    const int dernier = edtDernierFrais->text().trimmed().toInt(&ok);
    if (!ok) {
        ShowWarning(QStringLiteral("Veuillez indiquer le dernier ID des frais."));
        return;
    }
    Execute([&] {
        const TResultatRecreation r = RecreeFrais(*DataModule1->DBItm, m_ecole->AnneeScolaire, m_frais, dernier);
        ShowInfo(QStringLiteral("Procédure terminée\nFrais créés : %1\nFrais ignorés : %2").arg(r.Ecrites).arg(r.Ignorees));
    });
}

// Keeps the links between fees and pupils in m_fraisEleves for RecreatePupilFees; the rows show
// ids, with no lookup of names.
void TFrmLumevalRecuperation::LoadPupilFees()
{
    ListeFraisEleves->clear();
    m_fraisEleves.clear();
    const QStringList lignes = Ouvre(MemoFichier);
    Execute([&] {
        m_fraisEleves = LitFraisEleves(lignes);
        for (const TFraisEleveFichier &f : m_fraisEleves)
            RecupLigne(ListeFraisEleves, {QString(), QString::number(f.FraisEleveId), QString::number(f.FraisId),
                                          QString::number(f.EleveId)});
        lblFraisEleves->setText(QStringLiteral("%1 élèves liés").arg(m_fraisEleves.size()));
    });
}

// Works from the loaded links and the database alone, which is why there is no test for a school
// as in the other recreations.
void TFrmLumevalRecuperation::RecreatePupilFees()
{
    Execute([&] {
        const TResultatRecreation r = RecreeFraisEleves(*DataModule1->DBItm, m_fraisEleves);
        ShowInfo(QStringLiteral("Procédure terminée\nFrais élèves créés : %1\nFrais élèves ignorés : %2")
                     .arg(r.Ecrites)
                     .arg(r.Ignorees));
    });
}

// Prints the grade anomalies of the last CheckGrades. The list on screen is refilled first from
// what AnomaliesAImprimer returns, and the report takes its columns from that list, so the page
// matches what the user sees.
void TFrmLumevalRecuperation::PrintAnomalies()
{
    if (!m_ecole)
        return;
    ListeAnomaliesPoints->clear();
    for (const TAnomalie &a : AnomaliesAImprimer(*m_ecole, m_anomaliesPoints))
        RecupLigne(ListeAnomaliesPoints, {QString(), a.Eleve, a.Matiere, a.Periode, a.Texte}, IconeManquant);
    // With no rows there is nothing to print, and calling an empty std::function would throw.
    if (ListeAnomaliesPoints->topLevelItemCount() == 0 || !ImprimeAnomalies)
        return;
    Execute([&] {
        // The builder's own data tree: the list keeps its rows.
        QTreeWidget arbre;
        // arbre is declared before the report that uses it, so it is destroyed after it. The mark
        // column is not counted: five list columns give four printed ones.
        TRapportListe rapport(QStringLiteral("Erreurs lors de l'injection des cotes de LMV"),
                              RecupModeleAnomalies(ListeAnomaliesPoints->columnCount() - 1), &arbre);
        // These names must match the bracketed fields of the page template, such as [NomEcole].
        // The variables and columns are set before ImprimeAnomalies, which shows the finished
        // report.
        rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
        rapport.SetVariable(QStringLiteral("AnneeScolaire"), m_ecole->GetLibelleAnneeScolaire());
        rapport.SetVariable(QStringLiteral("EditionDu"),
                            QLocale(QLocale::French).toString(QDateTime::currentDateTime(),
                                                              QStringLiteral("d MMMM yyyy hh:mm:ss")));
        rapport.SetColumnsFromListView(ListeAnomaliesPoints);
        ImprimeAnomalies(rapport);
    });
}

// The print request arrives as a custom event whose type is the number MSG_IMPRESSION, hence the
// cast to int. It is handled completely here; other custom events go on to QWidget.
void TFrmLumevalRecuperation::customEvent(QEvent *event)
{
    if (static_cast<int>(event->type()) == MSG_IMPRESSION) {
        PrintAnomalies();
        return;
    }
    QWidget::customEvent(event);
}

// Closing drops the absences, both rows and records, so they must be loaded again if the form is
// reopened. The other tables are not touched here.
void TFrmLumevalRecuperation::closeEvent(QCloseEvent *event)
{
    ListeAbsences->clear();
    m_absences.clear();
    QWidget::closeEvent(event);
}
