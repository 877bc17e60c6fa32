/*
 * Loads the official reference lists (courses, grouped options, functions, course-function links,
 * network schools, study options) and answers which courses a class may be offered and which
 * functions may teach a course. Every list reads its table from its constructor: SetSQL names the
 * select and LoadItems turns each row into an object in Items. TCadreWBE owns four of these lists
 * and joins them in memory by id, so its answers need no further query. A frame row reaches its
 * course through its Owner, which ties it to the frame that loaded it. Look-ups over courses and
 * functions go through hashes of positions, rebuilt on demand.
 */
#include "organisation/Class_CadreWBE.h"

#include "platform/TQuery.h"

#include <algorithm>

namespace {
TField &CadreWbeChamp(TQuery &q, const char *name)
{
    return q.FieldByName(QString::fromLatin1(name));
}

int CadreWbeEntier(TQuery &q, const char *name)
{
    return CadreWbeChamp(q, name).AsInteger();
}

QString CadreWbeTexte(TQuery &q, const char *name)
{
    return CadreWbeChamp(q, name).AsString();
}

// The official lists write 1 for yes; anything else, null included, is no.
bool CadreWbeDrapeau(TQuery &q, const char *name)
{
    // The null test comes first, so a null column gives false without relying on what AsInteger
    // returns for it.
    const TField &f = CadreWbeChamp(q, name);
    return !f.IsNull() && f.AsInteger() == 1;
}

// A course code is stored as text; a value that is not a number reads as 0.
int CadreWbeCodeTexte(TQuery &q, const char *name)
{
    bool ok = false;
    // Blanks around the number and leading zeros do not matter: " 042 " reads as 42, while "12a"
    // fails the conversion as a whole and reads as 0.
    const int value = CadreWbeTexte(q, name).trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The class codes the frame knows under another name: the complementary
// fourth years are listed with the ordinary ones, and the repeated years
// ("R" first) with the first ones.
QString CadreWbeCodeNormalise(const QString &codeClasse)
{
    QString code = codeClasse;
    // The whole code is replaced, not only the matched piece, so any text around it is dropped: "1
    // DQ 4C P" becomes "1 DQ 4 P".
    if (code.contains(QLatin1String("1 DQ 4C TQ")))
        code = QStringLiteral("1 DQ 4 TQ");
    else if (code.contains(QLatin1String("1 DQ 4C P")))
        code = QStringLiteral("1 DQ 4 P");
    // Only the first letter changes: "R DQ 4 P" is looked up as "1 DQ 4 P".
    if (code.startsWith(QLatin1Char('R')))
        code[0] = QLatin1Char('1');
    return code;
}
} // namespace

// One shared object stands for "no function", so that callers can read its fields without a null
// test. It is recognised by its address, must not be deleted, and a write to it would show
// everywhere it is returned.
TFonction *BlankFonction()
{
    static TFonction blank;
    return &blank;
}

// The same convention for courses: compare with this address to tell a missing course from a
// listed one.
TPrMatiere *BlankPrMatiere()
{
    static TPrMatiere blank;
    return &blank;
}

// --- official courses

TPrMatieres::TPrMatieres() : TDistributor(true)
{
    Load();
}

void TPrMatieres::SetSQL()
{
    // The key order decides which course wins when two share an official code: the one with the
    // lowest id.
    SelectSQL = QStringLiteral("SELECT * FROM PR_MATIERE ORDER BY PR_MATIERE_ID");
    KeyField = QStringLiteral("PR_MATIERE_ID");
    CounterName = QStringLiteral("PR_MATIERE");
}

void TPrMatieres::LoadItems()
{
    // Forces the next look-up to index again; a reload that yields the same number of rows would
    // otherwise pass for already indexed.
    m_indexes = -1;
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *m = new TPrMatiere;
        // The object joins the list before its fields are read, so an exception from a field does
        // not leave it without a holder. The other loaders follow the same order.
        Items.append(m);
        m->Id = CadreWbeEntier(q, "PR_MATIERE_ID");
        m->CODE_MATIERE_OFFICIEL = CadreWbeCodeTexte(q, "CODE_MATIERE_OFFICIEL");
        m->LIBELLE_OFFICIEL = CadreWbeTexte(q, "LIBELLE_OFFICIEL");
        m->LIBELLE_COURT = CadreWbeTexte(q, "LIBELLE_COURT");
        m->FLG_LANGUE_MODERNE = CadreWbeDrapeau(q, "FLG_LANGUE_MODERNE");
        m->FLG_COURS_PHILOSOPHIQUE = CadreWbeDrapeau(q, "FLG_COURS_PHILOSOPHIQUE");
        m->FLG_LABORATOIRE = CadreWbeDrapeau(q, "FLG_LABORATOIRE");
        m->FLG_COURS_PERSO = CadreWbeDrapeau(q, "FLG_COURS_PERSO");
        q.Next();
    }
}

// Builds both hashes from key to position in one pass, and does nothing while the list still has
// the length it had at the last pass. m_indexes holds that length, and -1 matches no length, so it
// means "rebuild".
void TPrMatieres::Indexe() const
{
    if (m_indexes == Count())
        return;
    m_parId.clear();
    m_parCode.clear();
    m_parId.reserve(Count());
    m_parCode.reserve(Count());
    for (int i = 0; i < Count(); ++i) {
        // The first of the list wins, as a search from its start found it.
        if (!m_parId.contains(GetItem(i)->Id))
            m_parId.insert(GetItem(i)->Id, i);
        if (!m_parCode.contains(GetItem(i)->CODE_MATIERE_OFFICIEL))
            m_parCode.insert(GetItem(i)->CODE_MATIERE_OFFICIEL, i);
    }
    m_indexes = Count();
}

TPrMatiere *TPrMatieres::FindById(int id) const
{
    Indexe();
    const int i = m_parId.value(id, -1);
    // An equal length does not prove the index current, since one item may have replaced another,
    // so the item found is checked against the key. The retry happens at most once: freshly built
    // positions agree with their ids.
    if (i >= 0 && GetItem(i)->Id != id) {
        // The list changed under the index: index it again.
        m_indexes = -1;
        return FindById(id);
    }
    return i >= 0 ? GetItem(i) : nullptr;
}

// Courses whose code text is not a number all carry code 0, so a search for 0 gives the first of
// them, if there is one.
TPrMatiere *TPrMatieres::FindByCode(int code) const
{
    Indexe();
    const int i = m_parCode.value(code, -1);
    if (i >= 0 && GetItem(i)->CODE_MATIERE_OFFICIEL != code) {
        m_indexes = -1;
        return FindByCode(code);
    }
    return i >= 0 ? GetItem(i) : nullptr;
}

// --- grouped basic options

TAllObg::TAllObg() : TDistributor(true)
{
    Load();
}

void TAllObg::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM PR_MATIERE_OBG_OPTION ORDER BY PR_MATIERE_OBG_OPTION_ID");
    KeyField = QStringLiteral("PR_MATIERE_OBG_OPTION_ID");
    CounterName = QStringLiteral("PR_MATIERE_OBG_OPTION");
}

void TAllObg::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *o = new TObg;
        Items.append(o);
        o->Id = CadreWbeEntier(q, "PR_MATIERE_OBG_OPTION_ID");
        o->CODE_OBG_OFFICIEL = CadreWbeEntier(q, "CODE_OBG_OFFICIEL");
        o->LIBELLE = CadreWbeTexte(q, "LIBELLE");
        q.Next();
    }
}

// Returns null on a miss, unlike the function list, which returns its blank object; GetCoursGrille
// tests for it.
TObg *TAllObg::FindById(int id) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Id == id)
            return GetItem(i);
    return nullptr;
}

// --- functions

TAllFonctions::TAllFonctions() : TDistributor(true)
{
    Load();
}

void TAllFonctions::SetSQL()
{
    // Only functions of this one teaching type are loaded, so a link row may name a function that
    // this list does not hold. FillFonctionsCours relies on the blank result to skip those.
    SelectSQL =
        QStringLiteral("SELECT * FROM LISTE_FONCTIONS WHERE TYPE_ENSEIGNEMENT = 11 ORDER BY FONCTION_ID");
    KeyField = QStringLiteral("FONCTION_ID");
    CounterName = QStringLiteral("LISTE_FONCTIONS");
}

void TAllFonctions::LoadItems()
{
    m_indexes = -1;
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *f = new TFonction;
        Items.append(f);
        f->Id = CadreWbeEntier(q, "FONCTION_ID");
        f->LIBELLE_OFFICIEL = CadreWbeTexte(q, "LIBELLE_OFFICIEL");
        f->CODE_RTF = CadreWbeTexte(q, "CODE_RTF");
        f->CODE_FONCTION = CadreWbeTexte(q, "CODE_FONCTION");
        q.Next();
    }
}

void TAllFonctions::Indexe() const
{
    if (m_indexes == Count())
        return;
    m_parId.clear();
    m_parId.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        if (!m_parId.contains(GetItem(i)->Id))
            m_parId.insert(GetItem(i)->Id, i);
    m_indexes = Count();
}

TFonction *TAllFonctions::FindById(int id) const
{
    Indexe();
    const int i = m_parId.value(id, -1);
    if (i >= 0 && GetItem(i)->Id != id) {
        m_indexes = -1;
        return FindById(id);
    }
    // A miss gives the blank function, not null: a test against nullptr would never detect it,
    // only a comparison with BlankFonction() does.
    return i >= 0 ? GetItem(i) : BlankFonction();
}

// --- course-function links

TAllAccrochesCoursFonctions::TAllAccrochesCoursFonctions() : TDistributor(true)
{
    Load();
}

void TAllAccrochesCoursFonctions::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM LISTE_ACCROCHE_COUR_FONCTION ORDER BY ACCROCHE_COUR_FONCTION_ID");
    KeyField = QStringLiteral("ACCROCHE_COUR_FONCTION_ID");
    CounterName = QStringLiteral("LISTE_ACCROCHE_COUR_FONCTION");
}

void TAllAccrochesCoursFonctions::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *a = new TAccrocheCoursFonction;
        Items.append(a);
        a->Id = CadreWbeEntier(q, "ACCROCHE_COUR_FONCTION_ID");
        a->FONCTION_ID = CadreWbeEntier(q, "FONCTION_ID");
        a->MATIERE_ID = CadreWbeEntier(q, "MATIERE_ID");
        q.Next();
    }
}

// --- reference frame

TPrMatiere *TMatiereCadre::GetPrMatiere() const
{
    // Both a row without an owner and an id absent from the course list end as the blank course,
    // so the result is never null.
    TPrMatiere *m = Owner ? Owner->PrMatieres()->FindById(PR_MATIERE_ID) : nullptr;
    return m ? m : BlankPrMatiere();
}

TCadreWBE::TCadreWBE() : TDistributor(true)
{
    // The lists the frame rows point to exist before the rows; a failing
    // load frees the ones already made.
    try {
        m_obg = new TAllObg;
        m_matieres = new TPrMatieres;
        m_fonctions = new TAllFonctions;
        m_accroches = new TAllAccrochesCoursFonctions;
        Load();
    } catch (...) {
        // The destructor does not run when the constructor throws, hence this cleanup. All four
        // pointers are deleted whichever step failed, which requires them to be null before the
        // first allocation.
        delete m_accroches;
        delete m_fonctions;
        delete m_matieres;
        delete m_obg;
        throw;
    }
}

TCadreWBE::~TCadreWBE()
{
    delete m_accroches;
    delete m_fonctions;
    delete m_matieres;
    delete m_obg;
}

void TCadreWBE::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM WBE_CADRE_REFERENCE ORDER BY WBE_CADRE_REFERENCE_ID");
    KeyField = QStringLiteral("WBE_CADRE_REFERENCE_ID");
    CounterName = QStringLiteral("WBE_CADRE_REFERENCE");
}

void TCadreWBE::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *c = new TMatiereCadre;
        Items.append(c);
        c->Id = CadreWbeEntier(q, "WBE_CADRE_REFERENCE_ID");
        // Must be set for GetPrMatiere to find the course list; without it every row would resolve
        // to the blank course.
        c->Owner = this;
        c->PR_MATIERE_ID = CadreWbeEntier(q, "PR_MATIERE_ID");
        c->PR_MATIERE_OBG_OPTION_ID = CadreWbeEntier(q, "PR_MATIERE_OBG_OPTION_ID");
        c->CODE_ANFOFI = CadreWbeTexte(q, "CODE_ANFOFI");
        c->PR_ANFOFI_NIVEAU = CadreWbeEntier(q, "PR_ANFOFI_NIVEAU");
        c->PR_MATIERE_CADRE_ID1 = CadreWbeEntier(q, "PR_MATIERE_CADRE_ID1");
        c->PR_MATIERE_CADRE_ID2 = CadreWbeEntier(q, "PR_MATIERE_CADRE_ID2");
        c->PR_MATIERE_CADRE_ID3 = CadreWbeEntier(q, "PR_MATIERE_CADRE_ID3");
        q.Next();
    }
}

// Collects the courses the frame allows for a class code and an official option code, in frame key
// order, each course once. The caller's list is emptied first, and option code 0 gives an empty
// list, even for the courses that do not depend on the option.
int TCadreWBE::GetCoursGrille(const QString &codeClasse, int codeObg, QList<TPrMatiere *> &cours) const
{
    cours.clear();
    if (codeObg == 0)
        return 0;
    const QString code = CadreWbeCodeNormalise(codeClasse);
    for (int i = 0; i < Count(); ++i) {
        const TMatiereCadre *c = GetItem(i);
        if (c->CODE_ANFOFI != code)
            continue;
        TPrMatiere *m = c->GetPrMatiere();
        // A row whose course is not listed offers nothing (not the blank course).
        if (m == BlankPrMatiere() || cours.contains(m))
            continue;
        // A row marked 1 here is offered whatever the option asked for; the others must pass the
        // option test below.
        if (c->PR_MATIERE_CADRE_ID1 == 1) {
            cours.append(m);
            continue;
        }
        // The row stores the option's table id while the caller passes its official code, so the
        // id is translated first. With codeObg 5, a row pointing to option id 12 is kept only if
        // option 12 has official code 5; an unknown option id drops the row.
        const TObg *obg = m_obg->FindById(c->PR_MATIERE_OBG_OPTION_ID);
        if (obg && obg->CODE_OBG_OFFICIEL == codeObg)
            cours.append(m);
    }
    return int(cours.size());
}

int TCadreWBE::GetAllCours(QList<TPrMatiere *> &cours) const
{
    cours.clear();
    for (int i = 0; i < m_matieres->Count(); ++i)
        cours.append(m_matieres->GetItem(i));
    return int(cours.size());
}

int TCadreWBE::FillFonctions(TFonctionLines &lignes) const
{
    lignes.clear();
    for (int i = 0; i < m_fonctions->Count(); ++i) {
        TFonction *f = m_fonctions->GetItem(i);
        lignes.append({f->LIBELLE_OFFICIEL, f});
    }
    return int(lignes.size());
}

// Walks the links in key order and adds one line per link whose function is listed. A course id of
// 0 means no course and gives an empty list.
int TCadreWBE::FillFonctionsCours(int prMatiereId, TFonctionLines &lignes) const
{
    lignes.clear();
    if (prMatiereId == 0)
        return 0;
    for (int i = 0; i < m_accroches->Count(); ++i) {
        const TAccrocheCoursFonction *a = m_accroches->GetItem(i);
        if (a->MATIERE_ID != prMatiereId)
            continue;
        TFonction *f = m_fonctions->FindById(a->FONCTION_ID);
        if (f == BlankFonction())
            continue; // a function of another teaching type
        lignes.append({f->LIBELLE_OFFICIEL, f});
    }
    return int(lignes.size());
}

// --- schools of the network

TEcolesWBE::TEcolesWBE() : TDistributor(true)
{
    Load();
}

void TEcolesWBE::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM LISTE_ECOLE_WBE ORDER BY LISTE_ECOLE_WBE_ID");
    KeyField = QStringLiteral("LISTE_ECOLE_WBE_ID");
    CounterName = QStringLiteral("LISTE_ECOLE");
}

void TEcolesWBE::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *e = new TEcoleWBE;
        Items.append(e);
        e->Id = CadreWbeEntier(q, "LISTE_ECOLE_WBE_ID");
        e->NUMERO_FASE = CadreWbeEntier(q, "NUMERO_FASE");
        e->NOM_ECOLE = CadreWbeTexte(q, "NOM_ECOLE");
        e->ZONE = CadreWbeEntier(q, "ZONE");
        q.Next();
    }
}

TEcoleWBE *TEcolesWBE::FindByFase(const QString &fase) const
{
    const QString texte = fase.trimmed();
    if (texte.isEmpty())
        return nullptr;
    // Checked by hand because toInt also accepts a sign: "+12" or "-5" is refused here. The range
    // covers the plain digits 0 to 9 only, not the digits of other scripts.
    for (const QChar c : texte)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return nullptr;
    bool ok = false;
    const int numero = texte.toInt(&ok);
    // A number too large for an int fails the conversion and finds nothing. Zero is refused as
    // well, so a school whose number loaded as 0 is never matched.
    if (!ok || numero == 0)
        return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->NUMERO_FASE == numero)
            return GetItem(i);
    return nullptr;
}

// --- study options

TListeOption::TListeOption() : TDistributor(true)
{
    Load();
}

void TListeOption::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM LISTE_OPTION ORDER BY CODE_ETUDE, NUM_OPTION");
    CounterName = QStringLiteral("*");
}

void TListeOption::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *o = new TOption;
        Items.append(o);
        o->CODE_ETUDE = CadreWbeTexte(q, "CODE_ETUDE");
        o->NUM_OPTION = CadreWbeTexte(q, "NUM_OPTION");
        o->LIBELLE = CadreWbeTexte(q, "LIBELLE");
        q.Next();
    }
    // Ordered here rather than by the server: the servers' collations order
    // texts with blanks differently.
    std::stable_sort(Items.begin(), Items.end(), [](const TBaseObject *a, const TBaseObject *b) {
        const auto *x = static_cast<const TOption *>(a);
        const auto *y = static_cast<const TOption *>(b);
        const int c = QString::compare(x->CODE_ETUDE, y->CODE_ETUDE, Qt::CaseSensitive);
        return c != 0 ? c < 0 : QString::compare(x->NUM_OPTION, y->NUM_OPTION, Qt::CaseSensitive) < 0;
    });
}

int TListeOption::FillByCodeEtude(const QString &codeEtude, TOptionLines &lignes) const
{
    lignes.clear();
    for (int i = 0; i < Count(); ++i) {
        TOption *o = GetItem(i);
        // Only the first ten characters of the stored code count: "ABCDEFGHIJ" finds a row stored
        // as "ABCDEFGHIJ-1". An argument longer than ten characters matches nothing, and a shorter
        // one matches only an identical code.
        if (o->CODE_ETUDE.left(10) == codeEtude)
            lignes.append({o->LIBELLE, o});
    }
    return int(lignes.size());
}
