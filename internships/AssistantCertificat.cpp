/*
 * Decides which classes, pupils and result columns a certificate type concerns, and turns clicks
 * and typed numbers into stored certificates. The class works on the current Type and Session, so
 * both must be set before a click is handled. ClicResultat records through SetResultat, while
 * MiseAJourDepuisDelibe copies year-end decisions in bulk. Warnings and the profile choice go
 * through replaceable std::function members, and an Exception thrown by a write becomes a warning.
 */
#include "internships/AssistantCertificat.h"

#include "core/Database.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "internships/Class_Diplomes.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include "platform/TQuery.h"

#include <QHash>

namespace {

// Bit n of the mask stands for value n, so a mask of 10 holds 1 and 3. The range is tested first
// because shifting 32 bits by a negative count, or by 32 or more, is undefined; such values count
// as absent.
bool DansEnsembleCertif(quint32 ensemble, int valeur)
{
    return valeur >= 0 && valeur < 32 && (ensemble >> valeur) & 1u;
}

bool DrapeauEtudeCertif(const QString &valeur)
{
    return valeur.trimmed() == QLatin1String("1");
}

// A free pupil stays only when a recovery was asked for.
bool EleveRetenuCertif(TEleve &eleve, const TClasse &classe, int type)
{
    // FlgSortie drops the pupil, except in these two kinds of class, whose pupils still go through
    // the tests below.
    if (eleve.FlgSortie && !classe.IsClasseD3C() && !classe.IsAnneeComplementaire())
        return false;
    const tEtudeEleve etude = eleve.GetEtude();
    if (etude.FlgDateLibre && !etude.FlgDemandeRecouvrement)
        return false;
    if (type == CertificatCESS && DrapeauEtudeCertif(etude.DISPENSE_CG))
        return false;
    // EleveDansGrilleCertificat passes 0 instead of 9 or 10 to skip this test, so a further rule
    // for those types placed here would reach the tree but not the grid.
    if ((type == 9 || type == 10) && !etude.FlgArticle45)
        return false;
    return true;
}

} // namespace

bool EleveDansGrilleCertificat(TEleve &eleve, const TClasse &classe, int type)
{
    // The grid keeps article-45 pupils of the other types: only the tree drops them.
    return EleveRetenuCertif(eleve, classe, type == 9 || type == 10 ? 0 : type);
}

// Keeps a class, in index order, once its level, its teaching type and at least one pupil pass.
// The entries hold plain pointers to the school's own classes and pupils, so they must not be used
// after those objects are gone.
QList<TClasseArbreCertificat> ClassesCertificat(TEcole &ecole, const TParamDiplomes &param, int type)
{
    QList<TClasseArbreCertificat> classes;
    const quint32 niveaux = param.GetNiveaux(type);
    for (int i = 0; i < ecole.NbClasses(); ++i) {
        TClasse *classe = ecole.GetClasse(i);
        if (!classe)
            continue;
        // The third-degree complementary class is judged on its third-degree level.
        const bool d3c = classe->ClasseCode.startsWith(QLatin1String("1 D3 3C P"));
        // A third-degree complementary class whose NiveauC3D is 0 falls back on Niveau. The level
        // chosen here also selects the teaching types below.
        const int niveau = d3c && classe->NiveauC3D > 0 ? classe->NiveauC3D : classe->Niveau;
        if (!DansEnsembleCertif(niveaux, niveau))
            continue;
        const quint32 types = param.GetTypesEnseignement(type, niveau);
        // An empty set of teaching types means no restriction, whereas an empty set of levels
        // above excludes every class.
        if (types != 0 && !DansEnsembleCertif(types, classe->TypeEnseignement))
            continue;
        TClasseArbreCertificat c{classe, {}};
        for (int e = 0; e < classe->NbEleves(); ++e)
            if (TEleve *eleve = classe->GetEleve(e); eleve && EleveRetenuCertif(*eleve, *classe, type))
                c.Eleves.append(eleve);
        if (!c.Eleves.isEmpty())
            classes.append(c);
    }
    return classes;
}

// The parameters decide which results appear; the table only supplies headings, and an accepted
// result without a row gets an empty one. A column's position can differ from its result number:
// if 1, 4 and 5 are accepted, result 4 sits in column 2.
QList<TColonneResultat> ColonnesResultats(const TParamResultatDiplomes &param, int type)
{
    QList<TColonneResultat> colonnes;
    const TParamResultatDiplome *p = param.FindByType(type);
    if (!p)
        return colonnes;
    QHash<int, QString> libelles;
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT TYPE_RESULTAT, LIBELLE FROM PARAM_RESULTAT_CERTIFICAT WHERE TYPE_CERTIFICAT = "
                               ":iType"));
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
    q.Open();
    // Inserting replaces an earlier value for the same key, so the last row read for a result
    // gives its heading.
    for (; !q.Eof(); q.Next())
        libelles.insert(q.FieldByName(QStringLiteral("TYPE_RESULTAT")).AsInteger(),
                        q.FieldByName(QStringLiteral("LIBELLE")).AsString().trimmed());
    for (int r = 1; r <= 17; ++r)
        if (p->Accepte(r))
            colonnes.append({r, libelles.value(r)});
    return colonnes;
}

QString TexteResultat(const QString &titre, int session)
{
    return titre + QStringLiteral("(%1)").arg(session);
}

// The colour follows the column's position, not the result number. The components are written in
// the reverse order of a TColor: $0040FF00 becomes QColor(0x00, 0xFF, 0x40).
QColor CouleurResultat(int colonne, int type)
{
    // TColor values are $00BBGGRR.
    const QColor vert(0x00, 0xFF, 0x40);
    const QColor jaunePale(0xFF, 0xFF, 0x80);
    const QColor saumon(0xFF, 0x80, 0x80);
    const QColor rouge(0xFF, 0x00, 0x00);
    switch (colonne) {
    case 1:
        return vert;
    case 2:
        return type == CertificatCEB ? saumon : jaunePale;
    case 3:
        return type == CertificatCEB ? vert : saumon;
    case 4:
        return rouge;
    default:
        return {};
    }
}

// ChoixProfils gets no default, and SetResultat treats an empty one as a cancelled choice when
// several profiles are offered. The first lambda captures this, so the function in a copied object
// would still read the school through the original.
TAssistantCertificat::TAssistantCertificat(TEcole &ecole, const QString &codeUtilisateur)
    : Ecole(ecole), CodeUtilisateur(codeUtilisateur)
{
    ProfilsOfferts = [this](TEleve &eleve) {
        QStringList offerts;
        const tEtudeEleve etude = eleve.GetEtude();
        if (TListeUAA *uaa = Ecole.GetListeUAA())
            uaa->ListeProfils(eleve.GetCodeOptionGroupe(), etude.TYPE_ENSEIGNEMENT, etude.NIVEAU,
                              eleve.AnneeScolaire, etude.CLASSE_CODE, offerts);
        return offerts;
    };
    Avertit = [](const QString &texte) { ShowWarning(texte); };
}

void TAssistantCertificat::Avertir(const QString &texte) const
{
    // Calling an empty std::function throws, so an Avertit that was cleared simply silences the
    // warnings.
    if (Avertit)
        Avertit(texte);
}

bool TAssistantCertificat::TypeDelibere() const
{
    return Type == CertificatCE2D || Type == CertificatCESS || Type == CertificatEtudes;
}

TDiplome *TAssistantCertificat::Diplome(TEleve &eleve) const
{
    // Type starts at 0, so until a type is chosen the answer is null without a search.
    return Type > 0 ? eleve.FindDiplome(Type) : nullptr;
}

// The profile choice is asked only for an obtained qualification in a school year after 2024 (2025
// may ask, 2024 does not) with more than one profile offered. False means either that the choice
// was not completed or that the write threw, and only the second case gives a warning here.
bool TAssistantCertificat::SetResultat(TEleve &eleve, int resultat, int session)
{
    QStringList profils;
    // Tells "no choice was asked" from "a choice was made", even an empty one: SetResultatDiplome
    // receives a null pointer in the first case and the list in the second.
    bool profilsPris = false;
    if (Type == CertificatQualification && eleve.AnneeScolaire > 2024 && resultat == ResultatObtenu &&
        ProfilsOfferts) {
        const QStringList offerts = ProfilsOfferts(eleve);
        if (offerts.size() > 1) {
            const TDiplome *diplome = Diplome(eleve);
            profils = diplome ? diplome->GetNomsCQ() : QStringList();
            if (!ChoixProfils || !ChoixProfils(offerts, profils, eleve.GetNomPrenom()))
                return false;
            profilsPris = true;
        }
    }
    try {
        SetResultatDiplome(&eleve, Type, resultat, session, profilsPris ? &profils : nullptr);
    } catch (const Exception &erreur) {
        Avertir(erreur.Message());
        return false;
    }
    return true;
}

// Collects the pupils whose certificate is missing or differs from the decision, then hands them
// over in a single call. A return of 0 can mean nothing to do or a failure that was already
// reported.
int TAssistantCertificat::MiseAJourDepuisDelibe(const QList<TEleve *> &eleves)
{
    // A year shown read-only is browsed, never brought in line.
    if (!TypeDelibere() || Ecole.LectureSeule)
        return 0;
    QList<TEleve *> permis;
    for (TEleve *eleve : eleves) {
        if (!eleve)
            continue;
        const tEtudeEleve etude = eleve->GetEtude();
        if (etude.TYPE_RESULTAT == 0)
            continue;
        const TDiplome *d = Diplome(*eleve);
        // The study's RESULTAT is matched against the certificate's TYPE_SESSION: TYPE_RESULTAT 1
        // with RESULTAT 2 agrees with a certificate of result 1, session 2.
        if (d && d->TYPE_RESULTAT == etude.TYPE_RESULTAT && d->TYPE_SESSION == etude.RESULTAT)
            continue;
        if (CheckDroitModification(&Ecole, eleve, CodeUtilisateur))
            permis.append(eleve);
    }
    if (permis.isEmpty())
        return 0;
    try {
        return UpdateDiplomeFromDelibe(permis, Type);
    } catch (const Exception &erreur) {
        Avertir(erreur.Message());
        return 0;
    }
}

// An empty cell in columns 1 to 4 records the result with the current Session, and a filled one is
// normally cleared. An empty cell past the fourth column writes nothing and reports Vide.
TAssistantCertificat::TClic TAssistantCertificat::ClicResultat(TEleve &eleve, int colonne, int resultat,
                                                                bool celluleRemplie)
{
    if (colonne < 1 || !CheckDroitModification(&Ecole, &eleve, CodeUtilisateur))
        return TClic::Refuse;
    // A deliberated type can be edited by hand only while the pupil has no year-end decision, that
    // is while TYPE_RESULTAT is 0.
    if (TypeDelibere() && eleve.GetEtude().TYPE_RESULTAT != 0) {
        Avertir(kMessageResultatDelibe);
        return TClic::Refuse;
    }
    TClic clic = TClic::Vide;
    if (celluleRemplie) {
        // A second click on an obtained qualification revisits its profiles.
        if (Type == CertificatQualification && colonne == 1 && ProfilsOfferts && ProfilsOfferts(eleve).size() > 1) {
            // ChoixAnnule also covers a failed write, since SetResultat returns false for both.
            clic = SetResultat(eleve, resultat, Session) ? TClic::Rempli : TClic::ChoixAnnule;
        } else {
            SetResultat(eleve, 0, 0);
            clic = TClic::Vide;
        }
    } else if (colonne <= 4) {
        clic = SetResultat(eleve, resultat, Session) ? TClic::Rempli : TClic::ChoixAnnule;
    }
    // Runs after every click that was not refused, even one that cleared the cell; it only warns
    // and does not alter the returned value.
    if (Type == CertificatCompetencesComplementaires)
        VerifieQualificationAnterieure(eleve);
    return clic;
}

// Gives at most one warning, testing in order: no earlier qualification, one without an obtained
// result, or one whose class code does not fit. The year is shown as a pair, so 2023 reads
// 2023-2024.
void TAssistantCertificat::VerifieQualificationAnterieure(TEleve &eleve) const
{
    const TDiplome *cq = eleve.GetDiplomes()->FindLastQualificationBefore(eleve.AnneeScolaire);
    const QString suite = QStringLiteral("Dans le cas contraire, l'attestation de compétences complémentaires sera "
                                         "incomplète lors de l'impression.");
    if (!cq) {
        Avertir(QStringLiteral("Aucune information quant à l'obtention d'un certificat de qualification ne figure "
                               "dans les archives d'Quio.\r\nDans ce cas, l'attestation de compétences "
                               "complémentaires sera incomplète lors de l'impression."));
    } else if (cq->TYPE_RESULTAT != ResultatObtenu) {
        Avertir(QStringLiteral("Un certificat de qualification est attribué à l'élève dans les archives d'Quio mais "
                               "aucun résultat n'a été encodé.\r\nVeuillez encoder les résultats du certificat de "
                               "qualification de cet élève dans les archives de l'année scolaire ") +
                QString::number(cq->ANNEE_SCOLAIRE) + QLatin1Char('-') + QString::number(cq->ANNEE_SCOLAIRE + 1) +
                QStringLiteral(".\r\n") + suite);
    } else {
        // Only the first character of the class code counts, and it must be 6 or 7; an empty code
        // therefore warns too.
        const QString chiffre = cq->CLASSE_CODE.left(1);
        if (chiffre != QLatin1String("6") && chiffre != QLatin1String("7"))
            Avertir(QStringLiteral("L'année d'obtention du certificat de qualification est incorrecte.\r\nVeuillez "
                                   "vérifier que le type d'enseignement et le niveau sont correctement défini pour "
                                   "le code classe") +
                    cq->CLASSE_CODE + QStringLiteral("\r\n") + suite);
    }
}

// The format is checked before the rights, so a malformed number is reported whether or not the
// user may change the pupil.
bool TAssistantCertificat::SetNumeroCESS(TEleve &eleve, const QString &texte)
{
    if (!IsNumeroCESSValide(texte)) {
        Avertir(kMessageNumeroCESS);
        return false;
    }
    if (!CheckDroitModification(&Ecole, &eleve, CodeUtilisateur))
        return false;
    QString erreur;
    try {
        // The leading :: is needed because name lookup would otherwise stop at this method and not
        // reach the free function. A refusal and an exception both end in the warning below, which
        // uses the standard message when no reason was given.
        if (::SetNumeroCESS(&eleve, texte.trimmed(), &erreur))
            return true;
    } catch (const Exception &e) {
        erreur = e.Message();
    }
    Avertir(erreur.isEmpty() ? kMessageNumeroCESS : erreur);
    return false;
}
