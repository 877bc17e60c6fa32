/*
 * Turns the school's qualification grids into the attribution book, in three forms: a list of
 * findings, semicolon-separated text lines and workbook rows. All three share one walk,
 * CarnetParcourt, which obtains each grid's class subjects, has LignesGrilleCarnet split them into
 * teacher rows, keeps those that EstLigneCarnet accepts and hands each one to a callback with its
 * nine slots. The course code comes from CodeOfficielRole for all of them, so the check and the
 * outputs agree on it. The export writes the workbook rows under fixed titles and then opens the
 * file. The only state kept between calls is the replaceable opener.
 */
#include "organisation/CarnetAttribution.h"

#include "core/base/Folders.h"
#include "core/base/Messages.h"
#include "documents/DonneesRapport.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/Class_CadreWBE.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QUrl>
#include <memory>
#include <vector>

// The three lists are parallel, one entry per grid, and the class list sets the length. value(i)
// gives an empty string where the grid or option list is shorter, which operator[] would not.
QList<TCarnetGrille> ListeGrillesCarnet(TEcole &ecole)
{
    QStringList classes, grilles, options;
    ecole.GetGrillesQualification(classes, grilles, options);
    QList<TCarnetGrille> liste;
    for (int i = 0; i < classes.size(); ++i)
        liste << TCarnetGrille{classes[i], grilles.value(i), options.value(i)};
    return liste;
}

// The role comes from the parent, not from the subject itself, so one subject can be Principal in
// one place and Langue2 in another. A parent of type 2 and sub-type 3 gives Langue3; no parent, a
// parent without subject, or another type or sub-type gives Principal.
TRoleCours RoleCours(const TMatiereClasse &classSubject)
{
    const TMatiereClasse *parent = classSubject.Parent;
    if (parent && parent->Matiere && parent->Matiere->TYPE_MATIERE == 2) {
        if (parent->Matiere->TYPE_SOUSMATIERE == 2)
            return TRoleCours::Langue2;
        if (parent->Matiere->TYPE_SOUSMATIERE == 3)
            return TRoleCours::Langue3;
    }
    return TRoleCours::Principal;
}

// No other field stands in for a role's missing code: a Langue2 course whose CODE_OFFICIEL_LM2 is
// 0 yields 0 even when CODE_OFFICIEL is filled. A class subject without subject also yields 0.
int CodeOfficielRole(const TMatiereClasse &classSubject)
{
    const TMatiere *m = classSubject.Matiere;
    if (!m)
        return 0;
    switch (RoleCours(classSubject)) {
    case TRoleCours::Langue2:
        return m->CODE_OFFICIEL_LM2;
    case TRoleCours::Langue3:
        return m->CODE_OFFICIEL_LM3;
    case TRoleCours::Principal:
        break;
    }
    return m->CODE_OFFICIEL;
}

QString CodeCoursTexte(int code)
{
    if (code == 0)
        return QString();
    // The precision of 4 pads with zeros but never cuts: 85 gives "0085" and 12345 stays "12345".
    return QString::asprintf("%.*d", 4, code);
}

QString CodeCours(const TMatiereClasse &classSubject)
{
    return CodeCoursTexte(CodeOfficielRole(classSubject));
}

QString LettresStatut(int statut)
{
    switch (statut) {
    case 1:
        return QStringLiteral("T");
    case 2:
        return QStringLiteral("TP");
    case 3:
        return QStringLiteral("D");
    default:
        return QString();
    }
}

QString HeuresCarnet(double heures)
{
    if (heures == 0)
        return QStringLiteral("0");
    // The shortest precision drops useless decimals: 4.0 gives "4", and 2.5 gives "2,5" where the
    // system's separator is a comma. The text thus depends on the workstation's regional settings.
    return QLocale::system().toString(heures, 'g', QLocale::FloatingPointShortest);
}

// Gathers the numbered fields into one array so that the rest of the code can loop over them. The
// index is the slot number that TCarnetLigneGrille::Slot refers to, so the order must not change.
// The main teacher's hours come from NB_HEURE_PROF, the others' from HEURE_PROF1 to HEURE_PROF8.
TCarnetSlots SlotsCarnet(TMatiereClasse &mc)
{
    TCarnetSlots s;
    s[0] = {mc.Professeur, mc.FONCTION_ID, mc.TYPE_STATUT_PROF, mc.NB_HEURE_PROF};
    s[1] = {mc.Professeur1, mc.FONCTION_ID1, mc.TYPE_STATUT_PROF1, mc.HEURE_PROF1};
    s[2] = {mc.Professeur2, mc.FONCTION_ID2, mc.TYPE_STATUT_PROF2, mc.HEURE_PROF2};
    s[3] = {mc.Professeur3, mc.FONCTION_ID3, mc.TYPE_STATUT_PROF3, mc.HEURE_PROF3};
    s[4] = {mc.Professeur4, mc.FONCTION_ID4, mc.TYPE_STATUT_PROF4, mc.HEURE_PROF4};
    s[5] = {mc.Professeur5, mc.FONCTION_ID5, mc.TYPE_STATUT_PROF5, mc.HEURE_PROF5};
    s[6] = {mc.Professeur6, mc.FONCTION_ID6, mc.TYPE_STATUT_PROF6, mc.HEURE_PROF6};
    s[7] = {mc.Professeur7, mc.FONCTION_ID7, mc.TYPE_STATUT_PROF7, mc.HEURE_PROF7};
    s[8] = {mc.Professeur8, mc.FONCTION_ID8, mc.TYPE_STATUT_PROF8, mc.HEURE_PROF8};
    if (!mc.Professeur && !mc.FLG_GROUPE_PROF) {
        // The older per-class-subject list stands in for the slots, as the
        // window shows it; nothing is saved by reading the book.
        TMatiereClasseProfesseurs *anciens = mc.GetProfesseurs();
        // k advances only for entries that have a teacher, so the slots fill without gaps: a list
        // of A, nobody, B puts A in slot 1 and B in slot 2. Function, status and hours stay 0 in
        // these slots.
        int k = 1;
        for (int i = 0; anciens && i < anciens->Count() && k <= 8; ++i)
            if (TProfesseur *p = anciens->GetItem(i)->Professeur)
                s[k++].Professeur = p;
    }
    return s;
}

namespace {
// Rejecting a class subject without subject here means that the rows of LignesGrilleCarnet can
// count on Matiere being set.
bool CarnetMatiereAffichee(const TMatiereClasse &mc)
{
    if (!mc.Matiere)
        return false;
    const int type = mc.Matiere->TYPE_MATIERE;
    return type != 6 && type != 11 && type != 12;
}
} // namespace

// A class subject takes its rows from a single source: the main teacher outside group mode, the
// effective slots in group mode, otherwise the older list. In group mode the main teacher gets no
// row for slot 0, even when one is set.
QList<TCarnetLigneGrille> LignesGrilleCarnet(TMatieresClasse &liste)
{
    QList<TCarnetLigneGrille> lignes;
    for (int i = 0; i < liste.Count(); ++i) {
        TMatiereClasse *mc = liste.GetItem(i);
        if (!CarnetMatiereAffichee(*mc))
            continue;
        // The size before the subject's rows tells afterwards whether any was added; if not, the
        // subject gets one row without teacher, so that it still appears.
        const qsizetype avant = lignes.size();
        if (mc->Professeur && !mc->FLG_GROUPE_PROF) {
            lignes << TCarnetLigneGrille{mc, mc->Professeur, 0};
        } else if (mc->FLG_GROUPE_PROF) {
            const TCarnetSlots s = SlotsCarnet(*mc);
            for (int k = 1; k <= 8; ++k)
                if (s[k].Professeur)
                    lignes << TCarnetLigneGrille{mc, s[k].Professeur, k};
        } else {
            // Beyond the eighth, a listed teacher has no slot of his own.
            TMatiereClasseProfesseurs *anciens = mc->GetProfesseurs();
            // Counts as SlotsCarnet does, skipping entries without teacher, so that row k points
            // to the slot holding the same teacher. The eighth teacher gets slot 8, the ninth -1.
            int k = 1;
            for (int j = 0; anciens && j < anciens->Count(); ++j)
                if (TProfesseur *p = anciens->GetItem(j)->Professeur) {
                    lignes << TCarnetLigneGrille{mc, p, k <= 8 ? k : -1};
                    ++k;
                }
        }
        if (lignes.size() == avant)
            lignes << TCarnetLigneGrille{mc, nullptr, -1};
    }
    return lignes;
}

// Narrower than what a grid shows: a subject of another type without parent, such as the heading
// of a language group, has a row in the grid but none in the book.
bool EstLigneCarnet(const TMatiereClasse &classSubject)
{
    if (!classSubject.Matiere)
        return false;
    return classSubject.Matiere->TYPE_MATIERE == 0 || classSubject.Parent;
}

namespace {
// A book row with what the checks, the line and the workbook read of it.
struct TCarnetRang
{
    // Points into the grid list passed to the walk, and Ligne may point into lists that the walk
    // frees at its end. A callback must copy what it needs and not keep the row.
    const TCarnetGrille *Grille = nullptr;
    TCarnetLigneGrille Ligne;
    TCarnetSlots Slots;
};

// Every book row of the grids, in tree order then row order.
template <typename F> void CarnetParcourt(TEcole &ecole, const QList<TCarnetGrille> &grilles, F &&f)
{
    // The grids not loaded yet are read in one pass, into lists of this walk
    // only: one query per grid costs several times the book's own work, and
    // the year keeps lists loaded alone, whose saves refuse a row another
    // workstation changed since.
    // The grids are looked up once, and the codes already asked for are
    // hashed: a search of the list per grid made the book quadratic.
    QList<TGrille *> grillesAnnee;
    // One entry per grid, null included, so that index i still matches grilles[i] in the last
    // loop.
    grillesAnnee.reserve(grilles.size());
    QList<QPair<QString, QString>> codes;
    QSet<QPair<QString, QString>> demandes;
    for (const TCarnetGrille &g : grilles) {
        TGrille *grille = ecole.Grilles ? ecole.Grilles->GetGrille(g.ClasseCode, g.GrilleCode) : nullptr;
        grillesAnnee << grille;
        const QPair<QString, QString> code{g.ClasseCode, g.GrilleCode};
        // Three conditions for the grouped read: the grid exists, its list is not cached yet, and
        // its codes were not asked for already. A grid listed twice is thus read once and served
        // twice.
        if (grille && grille->Cache.Slot(TCacheGrille::MatieresClasse).IsEmpty() && !demandes.contains(code)) {
            demandes.insert(code);
            codes << code;
        }
    }
    // Owns the lists read here until the walk ends; parCode below holds plain pointers into them.
    std::vector<std::unique_ptr<TMatieresClasse>> lues;
    if (!codes.isEmpty()) {
        try {
            lues = TMatieresClasse::ChargeGrilles(codes, ecole.AnneeScolaire, ecole.GetMatieres(),
                                                  ecole.GetProfesseurs());
        } catch (const EAbort &) {
            // An abort leaves the walk at once. Without this clause, ahead of the general one, it
            // could be taken for a read error and followed by the grid-by-grid reading.
            throw;
        } catch (const Exception &) {
            // Each grid then reads its own rows, and meets its own error if any.
            lues.clear();
        }
    }
    QHash<QPair<QString, QString>, TMatieresClasse *> parCode;
    // Entry i of the result belongs to codes[i]. Null entries are left out, so that their grids
    // fall back on their own list.
    for (std::size_t i = 0; i < lues.size(); ++i)
        if (lues[i])
            parCode.insert(codes[int(i)], lues[i].get());
    for (qsizetype i = 0; i < grilles.size(); ++i) {
        const TCarnetGrille &g = grilles[i];
        TGrille *grille = grillesAnnee[i];
        // The list read for this walk comes first, then the grid's own, which covers cached grids
        // and those the grouped read did not deliver. A grid that the year does not know has
        // neither and is skipped.
        TMatieresClasse *liste = parCode.value({g.ClasseCode, g.GrilleCode});
        if (!liste && grille)
            liste = grille->GetMatieresClasse();
        if (!liste)
            continue;
        for (const TCarnetLigneGrille &l : LignesGrilleCarnet(*liste)) {
            if (!EstLigneCarnet(*l.MatiereClasse))
                continue;
            TCarnetRang rang{&g, l, SlotsCarnet(*l.MatiereClasse)};
            f(rang);
        }
    }
}

// Builds a finding with the row's place. The teacher is named on request only, so a finding about
// the course itself can leave him out; the single blank keeps the OBG code from being empty.
TCarnetConstat CarnetConstat(const TCarnetRang &r, bool nommeProfesseur, const QString &detail)
{
    TCarnetConstat c;
    c.ClasseCode = r.Grille->ClasseCode;
    c.GrilleCode = r.Grille->GrilleCode;
    c.CodeObg = r.Grille->CodeObg.isEmpty() ? QStringLiteral(" ") : r.Grille->CodeObg;
    c.Matiere = r.Ligne.MatiereClasse->Matiere ? r.Ligne.MatiereClasse->Matiere->LIBELLE_OFFICIEL : QString();
    if (nommeProfesseur && r.Ligne.Professeur)
        c.Professeur = r.Ligne.Professeur->GetFullName();
    c.Detail = detail;
    return c;
}

// The slots of the row's teacher, main slot first.
QList<TCarnetSlot> CarnetSlotsProfesseur(const TCarnetRang &r)
{
    // A teacher can hold several slots of one class subject, for instance 0 and 3; both are
    // returned, in that order. A row without teacher, or whose teacher has no slot, gives an empty
    // list.
    QList<TCarnetSlot> l;
    if (r.Ligne.Professeur)
        for (const TCarnetSlot &s : r.Slots)
            if (s.Professeur == r.Ligne.Professeur)
                l << s;
    return l;
}

// The line of a book row; values holding the separator or a line break are
// replaced and reported, so that the receiving side still finds every field.
QString CarnetLigneTexte(const TCarnetRang &r, const TCadreWBE &cadre, const QString &fase,
                         QList<TCarnetConstat> *constats)
{
    QString ligne;
    // Adds one cleaned value and its separator to the line. With constats null the value is still
    // cleaned, just not reported.
    auto champ = [&](const QString &nom, const QString &valeur) {
        QString v = valeur;
        if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('\n')) || v.contains(QLatin1Char('\r'))) {
            // The pair goes first, so that a Windows line break gives one blank and not two:
            // "A;B\r\nC" ends as "A,B C".
            v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            v.replace(QLatin1Char('\r'), QLatin1Char(' '));
            v.replace(QLatin1Char('\n'), QLatin1Char(' '));
            v.replace(QLatin1Char(';'), QLatin1Char(','));
            if (constats)
                *constats << CarnetConstat(
                    r, true,
                    QStringLiteral(
                        "Le champ « %1 » contient un point-virgule ou un retour à la ligne, remplacé "
                        "dans le carnet")
                        .arg(nom));
        }
        ligne += v + QLatin1Char(';');
    };
    champ(QStringLiteral("FASE"), fase);
    if (const TProfesseur *p = r.Ligne.Professeur) {
        champ(QStringLiteral("Nom"), p->NOM);
        champ(QStringLiteral("Prénom"), p->PRENOM);
        champ(QStringLiteral("Matricule"), p->MATRICULE);
        QList<TCarnetSlot> slots = CarnetSlotsProfesseur(r);
        if (slots.isEmpty())
            slots << TCarnetSlot{}; // a teacher beyond the eighth: empty fields, the line keeps its shape
        // Each slot adds four fields, so the length of the line follows the teacher's slots: 12
        // fields with one slot (1 + 3 + 4 + 4), 16 with two.
        for (const TCarnetSlot &s : slots) {
            const TFonction *f = cadre.AllFonctions()->FindById(s.FonctionId);
            champ(QStringLiteral("Code fonction"), f->CODE_FONCTION);
            champ(QStringLiteral("Fonction"), f->LIBELLE_OFFICIEL);
            champ(QStringLiteral("Statut"), LettresStatut(s.Statut));
            champ(QStringLiteral("Nb. heure"), HeuresCarnet(s.Heures));
        }
    } else {
        // Seven empty fields, the three of the teacher and the four of one slot, so that the
        // course fields stay in place. Adding a field above means adding a separator here.
        ligne += QStringLiteral(";;;;;;;");
    }
    const int code = CodeOfficielRole(*r.Ligne.MatiereClasse);
    // The course is written from the reference list, not from the school's subject. A code of 0,
    // or one the list does not hold, leaves all four fields empty, the year and the OBG code
    // included.
    const TPrMatiere *cours = code ? cadre.PrMatieres()->FindByCode(code) : nullptr;
    if (cours) {
        champ(QStringLiteral("Code cours"), CodeCoursTexte(cours->CODE_MATIERE_OFFICIEL));
        champ(QStringLiteral("Libellé"), cours->LIBELLE_OFFICIEL);
        champ(QStringLiteral("Année"), r.Grille->ClasseCode);
        champ(QStringLiteral("Code OBG"), r.Grille->CodeObg);
    } else {
        ligne += QStringLiteral(";;;;");
    }
    return ligne;
}
} // namespace

// One row can give several findings, so the result is not a number of rows.
int CheckCarnet(TEcole &ecole, const TCadreWBE &cadre, const QList<TCarnetGrille> &grilles,
                const QString &fase, QList<TCarnetConstat> &constats)
{
    constats.clear();
    CarnetParcourt(ecole, grilles, [&](const TCarnetRang &r) {
        if (CodeCours(*r.Ligne.MatiereClasse).isEmpty())
            constats << CarnetConstat(r, false, QStringLiteral("Code cours non défini"));
        if (const TProfesseur *p = r.Ligne.Professeur) {
            if (p->NOM.trimmed().isEmpty())
                constats << CarnetConstat(r, true, QStringLiteral("Nom non défini"));
            if (p->PRENOM.trimmed().isEmpty())
                constats << CarnetConstat(r, true, QStringLiteral("Prénom manquant"));
            if (p->MATRICULE.trimmed().isEmpty())
                constats << CarnetConstat(r, true, QStringLiteral("Matricule du professeur non défini"));
            // The check reads the slot that the row shows, while the line writes all the slots of
            // the teacher. A teacher beyond the eighth is checked as an empty slot, so his status
            // is reported as missing.
            const TCarnetSlot s = r.Ligne.Slot >= 0 ? r.Slots[r.Ligne.Slot] : TCarnetSlot{};
            if (cadre.AllFonctions()->FindById(s.FonctionId)->CODE_FONCTION.isEmpty())
                constats << CarnetConstat(r, true, QStringLiteral("Code Fonction non défini"));
            if (LettresStatut(s.Statut).isEmpty())
                constats << CarnetConstat(r, true, QStringLiteral("Statut non défini"));
        }
        // The line is built for its findings alone and its text dropped, so the check reports the
        // same replaced characters as the real output.
        CarnetLigneTexte(r, cadre, fase, &constats);
    });
    return static_cast<int>(constats.size());
}

int BuildCarnet(TEcole &ecole, const TCadreWBE &cadre, const QList<TCarnetGrille> &grilles,
                const QString &fase, QStringList &lignes, QList<TCarnetConstat> *constats)
{
    lignes.clear();
    if (constats)
        constats->clear();
    CarnetParcourt(ecole, grilles,
                   [&](const TCarnetRang &r) { lignes << CarnetLigneTexte(r, cadre, fase, constats); });
    return static_cast<int>(lignes.size());
}

QStringList TitresExcelCarnet()
{
    // The order fixes the cell indexes used in LignesExcelCarnet. It differs from the text line:
    // the hours come last, at index 11, not after the status.
    return {QStringLiteral("FASE Etab."),
            QStringLiteral("Nom professeur"),
            QStringLiteral("Prénom professeur"),
            QStringLiteral("Matricule"),
            QStringLiteral("N° de fonction (RTF)"),
            QStringLiteral("Accroche fonction"),
            QStringLiteral("Statut"),
            QStringLiteral("Code cours"),
            QStringLiteral("Libellé"),
            QStringLiteral("Année"),
            QStringLiteral("Code OBG"),
            QStringLiteral("Nb Heure")};
}

QList<QStringList> LignesExcelCarnet(TEcole &ecole, const TCadreWBE &cadre,
                                     const QList<TCarnetGrille> &grilles, const QString &fase)
{
    QList<QStringList> lignes;
    CarnetParcourt(ecole, grilles, [&](const TCarnetRang &r) {
        // Starts with twelve empty texts, so whatever is not filled below stays an empty cell and
        // each row keeps the width of the titles.
        QStringList l(12);
        l[0] = fase;
        if (const TProfesseur *p = r.Ligne.Professeur) {
            l[1] = p->NOM;
            l[2] = p->PRENOM;
            l[3] = p->MATRICULE;
            // One cell per column: a later slot of the teacher overwrites an earlier one.
            for (const TCarnetSlot &s : CarnetSlotsProfesseur(r)) {
                const TFonction *f = cadre.AllFonctions()->FindById(s.FonctionId);
                l[4] = f->CODE_FONCTION;
                l[5] = f->LIBELLE_OFFICIEL;
                l[6] = LettresStatut(s.Statut);
                l[11] = HeuresCarnet(s.Heures);
            }
        }
        // The same course as the line's, not the last of the subject's three codes.
        const int code = CodeOfficielRole(*r.Ligne.MatiereClasse);
        if (const TPrMatiere *cours = code ? cadre.PrMatieres()->FindByCode(code) : nullptr) {
            l[7] = CodeCoursTexte(cours->CODE_MATIERE_OFFICIEL);
            l[8] = cours->LIBELLE_OFFICIEL;
            l[9] = r.Grille->ClasseCode;
            l[10] = r.Grille->CodeObg;
        }
        lignes << l;
    });
    return lignes;
}

bool EcritClasseurCarnet(const QString &chemin, const QList<QStringList> &lignes, QString &erreur)
{
    return EcritClasseurXlsx(chemin, TitresExcelCarnet(), lignes, erreur);
}

namespace {
// Holds the one opener shared by the whole program, created on first use and empty until
// SetOuvreurCarnet fills it.
TOuvreurCarnet &CarnetOuvreur()
{
    static TOuvreurCarnet ouvreur;
    return ouvreur;
}
} // namespace

void SetOuvreurCarnet(TOuvreurCarnet ouvreur)
{
    CarnetOuvreur() = std::move(ouvreur);
}

bool ExporteCarnetExcel(TEcole &ecole, const TCadreWBE &cadre, const QList<TCarnetGrille> &grilles,
                        const QString &fase, QString &chemin, QString &erreur)
{
    // The user's own folder, closed to other accounts of the workstation.
    const QString dossier = GetAppDataFolder() + QStringLiteral("/Exportations");
    QDir().mkpath(dossier);
    QFile::setPermissions(dossier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The time down to the millisecond gives each export its own name, so an earlier workbook that
    // is still open does not stand in the way. The path is set before writing, so the caller has
    // it even when false is returned.
    chemin = dossier + QStringLiteral("/CarnetAttributions-") +
             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")) +
             QStringLiteral(".xlsx");
    if (!EcritClasseurCarnet(chemin, LignesExcelCarnet(ecole, cadre, grilles, fase), erreur))
        return false;
    // A replacement opener takes precedence over the desktop's. A failed opening only leads to the
    // message, as the file is already written, and the result stays true.
    const bool ouvert =
        CarnetOuvreur() ? CarnetOuvreur()(chemin) : QDesktopServices::openUrl(QUrl::fromLocalFile(chemin));
    if (!ouvert)
        ShowInfo(QStringLiteral(
                     "Aucune application n'a pu ouvrir le classeur.\r\nIl a été enregistré sous :\r\n%1")
                     .arg(QDir::toNativeSeparators(chemin)));
    return true;
}
