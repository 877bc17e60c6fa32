// The members of the student object that need the school year's classes,
// teachers, grids and catalogues.

#include "model/school/QUIOCLASSE.h"

#include "core/ConstantLists.h"
#include "core/base/Exception.h"
#include "core/base/TextRoutines.h"
#include "model/school/Class_ListeEcole.h"
#include "model/school/Classe_Professeurs.h"
#include "model/student/Class_Eleve.h"

#include <QRegularExpression>

namespace {

// The study row of the year chosen as GetEtude chooses, among the rows of
// the class and grid codes when given; false when there is none.
bool LitLigneEtude(TQueryInternal &q, int eleveId, int annee, const QString &classeCode = QString(),
                   const QString &grilleCode = QString())
{
    const bool parCodes = !classeCode.isNull();
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT CLASSE_CODE, SOUS_CLASSE, CODE_IMPLANTATION FROM ETUDES"));
    q.SQL().Add(QStringLiteral("WHERE ELEVE_ID = :iEleveId AND ANNEE_SCOLAIRE = :iAnneeScolaire"));
    if (parCodes)
        q.SQL().Add(QStringLiteral("AND CLASSE_CODE = :sClasse AND GRILLE_CODE = :sGrille"));
    q.SQL().Add(QStringLiteral("ORDER BY CASE WHEN DATE_SORTIE IS NULL THEN 0 ELSE 1 END, DATE_SORTIE DESC, "
                               "ETUDE_ID DESC LIMIT 1"));
    q.ParamByName(QStringLiteral("iEleveId")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("iAnneeScolaire")).SetAsInteger(annee);
    if (parCodes) {
        q.ParamByName(QStringLiteral("sClasse")).SetAsString(classeCode);
        q.ParamByName(QStringLiteral("sGrille")).SetAsString(grilleCode);
    }
    q.Open();
    return !q.IsEmpty();
}

QString LibelleLangue(const QString &code)
{
    const int i = CodesLangues.indexOf(code.trimmed());
    return i > 0 ? Langues.value(i) : QString();
}

// The feminine of a word whose ending an official label gives in brackets:
// "Agent(e)", "Technicien(ne)", "Coiffeur(se)", "Boucher(ère)",
// "Puériculteur(trice)", "administratif(ve)".
QString Feminin(const QString &mot, const QString &suffixe)
{
    struct Remplacement
    {
        const char16_t *suffixe, *fin;
    };
    static constexpr Remplacement kRemplacements[] = {
        {u"trice", u"teur"}, {u"se", u"r"}, {u"ère", u"er"}, {u"ve", u"f"}};
    for (const Remplacement &r : kRemplacements) {
        const QString fin = QString::fromUtf16(r.fin);
        if (suffixe == QString::fromUtf16(r.suffixe) && mot.endsWith(fin))
            return mot.left(mot.size() - fin.size()) + suffixe;
    }
    return mot + suffixe;
}

// sexe: 1 masculine, 2 feminine; any other value leaves the label as written.
// "(s)" is a plural, not a gender form.
QString ResoutGenre(const QString &libelle, int sexe)
{
    if (sexe != 1 && sexe != 2)
        return libelle;
    static const QRegularExpression kForme(QStringLiteral("(\\p{L}+)\\((\\p{Ll}+)\\)"));
    QString result;
    qsizetype from = 0;
    for (auto it = kForme.globalMatch(libelle); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(2) == QLatin1String("s"))
            continue;
        result += libelle.mid(from, m.capturedStart() - from);
        result += sexe == 1 ? m.captured(1) : Feminin(m.captured(1), m.captured(2));
        from = m.capturedEnd();
    }
    return result + libelle.mid(from);
}

// The form of alternating teaching, told by its class code.
QString FormeDuCode(const QString &code, const QStringList &formes)
{
    if (code.contains(QLatin1Char('T')))
        return formes.value(2);
    if (code.contains(QLatin1Char('P')))
        return formes.value(4);
    return QString();
}

// The form of a teaching type: 1 general, 2 professional, 3 and 4 technical;
// alternating teaching (5) by its class code when asked.
QString FormeDuType(int type, const QString &classeCode, const QStringList &formes, bool alternanceParCode)
{
    switch (type) {
    case 1:
        return formes.value(1);
    case 2:
        return formes.value(4);
    case 3:
    case 4:
        return formes.value(2);
    case 5:
        return alternanceParCode ? FormeDuCode(classeCode, formes) : QString();
    default:
        return QString();
    }
}

} // namespace

namespace {

// The titular that the pupil's study row names when it is not the class's
// own: the pupil is then followed by that teacher alone.
TProfesseur *TitulairePropre(TEleve &eleve)
{
    const int id = eleve.GetEtude().TITULAIRE_ID;
    if (id <= 0 || !eleve.Ecole)
        return nullptr;
    TProfesseur *titulaire = eleve.Ecole->GetProfesseurs()->FindById(id);
    return eleve.Classe && eleve.Classe->GetTitulaire() == titulaire ? nullptr : titulaire;
}

} // namespace

TProfesseur *TEleve::GetTitulaire()
{
    if (TProfesseur *titulaire = TitulairePropre(*this))
        return titulaire;
    return Classe ? Classe->GetTitulaire() : nullptr;
}

TProfesseur *TEleve::GetCotitulaire()
{
    if (TitulairePropre(*this))
        return nullptr;
    return Classe ? Classe->GetCotitulaire() : nullptr;
}

QString TEleve::GetEducateur() const
{
    return Classe ? Classe->GetEducateur() : QString();
}

QString TEleve::GetCodeOptionGroupe() const
{
    return GetCodeOptionGrpGrille(CLASSE_CODE, GRILLE_CODE);
}

TClasse *TEleve::GetClasseDaspa() const
{
    if (IsBlank(CLASSE_CODE_DASPA) || !Ecole)
        return nullptr;
    // The pupil's own reception sub-class when the year has it: two DASPA
    // sub-classes may share a code and a site.
    TClasse *premiere = nullptr;
    for (int i = 0; i < Ecole->NbClasses(); ++i) {
        TClasse *c = Ecole->GetClasse(i);
        if (c->ClasseCode != CLASSE_CODE_DASPA || c->CodeImplantation != CODE_IMPLANTATION_DASPA)
            continue;
        if (c->SousClasse == SOUS_CLASSE_DASPA)
            return c;
        if (!premiere)
            premiere = c;
    }
    return premiere;
}

QString TEleve::GetLibelleOfficielGrille()
{
    QString libelle = ::GetLibelleOfficielGrille(CLASSE_CODE, GRILLE_CODE);
    if (IsBlank(libelle))
        return QString();
    const tEtudeEleve etude = GetEtude();
    libelle.replace(QLatin1String("[LM1]"), LibelleLangue(etude.CODE_LANGUE));
    libelle.replace(QLatin1String("[LM2]"), LibelleLangue(etude.CODE_LANGUE_2));
    libelle.replace(QLatin1String("[LM3]"), LibelleLangue(etude.CODE_LANGUE_3));
    return ResoutGenre(libelle, m_info.Sexe);
}

QString TEleve::GetLibelleForme() const
{
    return FormeDuType(Classe ? Classe->TypeEnseignement : 0, CLASSE_CODE, Formes, false);
}

QString TEleve::GetLibelleForme2() const
{
    return FormeDuType(Classe ? Classe->TypeEnseignement : 0, CLASSE_CODE, FormesFeminin, true);
}

QString TEleve::GetLibelleForme3() const
{
    return FormeDuType(Classe ? Classe->TypeEnseignement : 0, CLASSE_CODE, Formes, true);
}

QString TEleve::GetLibelleSection() const
{
    switch (Classe ? Classe->TypeEnseignement : 0) {
    case 1:
    case 4:
        return Sections.value(1);
    case 2:
    case 3:
        return Sections.value(2);
    default:
        return QString();
    }
}

QString TEleve::GetCodeClasseAnnee(int anneeScolaire) const
{
    if (ELEVE_ID <= 0)
        return QString();
    TQueryInternal q;
    return LitLigneEtude(q, ELEVE_ID, anneeScolaire) ? q.FieldByName(QStringLiteral("CLASSE_CODE")).AsString()
                                                     : QString();
}

TClasse *TEleve::GetClasseEtude(const QString &classeCode, const QString &grilleCode) const
{
    if (!Ecole || ELEVE_ID <= 0 || classeCode.isEmpty() || grilleCode.isEmpty())
        return nullptr;
    TQueryInternal q;
    if (!LitLigneEtude(q, ELEVE_ID, AnneeScolaire, classeCode, grilleCode))
        return nullptr;
    // The key the year's load gives the class of this row.
    const QString cle =
        q.FieldByName(QStringLiteral("CODE_IMPLANTATION")).AsString() + classeCode +
        (Ecole->ParGrille ? grilleCode : q.FieldByName(QStringLiteral("SOUS_CLASSE")).AsString());
    return Ecole->GetClasseByKey(cle);
}

std::unique_ptr<TEcoleDetail> TEleve::GetEcolePrecedente() const
{
    if (ELEVE_ID <= 0)
        return nullptr;
    try {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT LISTE_ECOLE.ECOLE_ID, LISTE_ECOLE.NOM, LISTE_ECOLE.ADRESSE, "
                                   "LISTE_ECOLE.CODE_POSTAL, LISTE_ECOLE.LOCALITE"));
        q.SQL().Add(QStringLiteral(
            "FROM INFO_ELEVE JOIN LISTE_ECOLE ON LISTE_ECOLE.ECOLE_ID = INFO_ELEVE.ECOLE_PREC_ID"));
        q.SQL().Add(QStringLiteral("WHERE INFO_ELEVE.ELEVE_ID = :nEleveId"));
        q.ParamByName(QStringLiteral("nEleveId")).SetAsInteger(ELEVE_ID);
        q.Open();
        if (q.IsEmpty())
            return nullptr;
        auto ecole = std::make_unique<TEcoleDetail>();
        ecole->Id = q.FieldByName(QStringLiteral("ECOLE_ID")).AsInteger();
        ecole->NOM = q.FieldByName(QStringLiteral("NOM")).AsString();
        ecole->ADRESSE = q.FieldByName(QStringLiteral("ADRESSE")).AsString();
        ecole->CODE_POSTAL = q.FieldByName(QStringLiteral("CODE_POSTAL")).AsString();
        ecole->LOCALITE = q.FieldByName(QStringLiteral("LOCALITE")).AsString();
        return ecole;
    } catch (const Exception &) {
        return nullptr;
    }
}
