#include "discipline/ProcedureExclusion.h"

#include "discipline/Class_Discipline.h"

#include <QSettings>

namespace {

TElementExclusion ExclBloc(TBlocExclusion bloc, const QString &texte, const QString &nom = {})
{
    TElementExclusion e;
    e.Bloc = bloc;
    e.Texte = texte;
    e.Nom = nom;
    return e;
}

TElementExclusion ExclCase(const QString &texte, const QString &nom, TSuiteExclusion suite)
{
    TElementExclusion e = ExclBloc(TBlocExclusion::Case, texte, nom);
    e.Suite = suite;
    return e;
}

TElementExclusion ExclEspace()
{
    return ExclBloc(TBlocExclusion::Espace, QString());
}

} // namespace

QList<TElementExclusion> EtapesInitialesExclusion(const TFaitDiscipline &fait)
{
    const QString detail = fait.GetDetail();
    return EtapesInitialesExclusion(detail.isEmpty() ? fait.GetResume() : detail);
}

QList<TElementExclusion> EtapesInitialesExclusion(const QString &description)
{
    TElementExclusion grave = ExclCase(
        QStringLiteral("Le fait est un fait grave tel que décrit dans l'article 81 §1 du décret mission"),
        QStringLiteral("cbFaitGrave"), TSuiteExclusion::Temoignages);
    grave.LienDecret = true;
    return {
        ExclBloc(TBlocExclusion::Titre, QStringLiteral("Fait n'ayant pas fait l'objet d'une sanction"),
                 QStringLiteral("lblEtapeFait")),
        ExclBloc(TBlocExclusion::Texte, QStringLiteral("Description du fait :")),
        ExclBloc(TBlocExclusion::MemoAffiche, description, QStringLiteral("memoDescription")),
        ExclBloc(TBlocExclusion::Titre, QStringLiteral("Gravité du fait"), QStringLiteral("lblEtapeGravite")),
        grave,
    };
}

QList<TElementExclusion> SuiteProcedureExclusion(TSuiteExclusion suite)
{
    switch (suite) {
    case TSuiteExclusion::Aucune:
        return {};
    case TSuiteExclusion::Temoignages: {
        TElementExclusion memo =
            ExclBloc(TBlocExclusion::MemoSaisie, QString(), QStringLiteral("memoTemoignages"));
        memo.Focus = true;
        return {
            ExclBloc(TBlocExclusion::Titre, QStringLiteral("Témoignages"),
                     QStringLiteral("lblEtapeTemoignages")),
            ExclBloc(TBlocExclusion::Texte, QStringLiteral("Compte rendu :")),
            memo,
            ExclCase(QStringLiteral("Tous les témoignages ont été consignés"),
                     QStringLiteral("cbTemoignages"), TSuiteExclusion::Ecartement),
        };
    }
    case TSuiteExclusion::Ecartement: {
        TElementExclusion reponse =
            ExclBloc(TBlocExclusion::OuiNon, QString(), QStringLiteral("rbEcartement"));
        reponse.Suite = TSuiteExclusion::EcartementPeriode;
        reponse.SuiteNon = TSuiteExclusion::Convocation;
        return {
            ExclBloc(TBlocExclusion::Titre, QStringLiteral("Ecartement de l'élève"),
                     QStringLiteral("lblEtapeEcartement")),
            ExclBloc(TBlocExclusion::Texte,
                     QStringLiteral("L'élève est-il écarté provisoirement de l'école ?")),
            reponse,
        };
    }
    case TSuiteExclusion::EcartementPeriode: {
        TElementExclusion periode =
            ExclBloc(TBlocExclusion::Periode, QStringLiteral("L'élève est écarté du "),
                     QStringLiteral("dtEcartement"));
        periode.Texte2 = QStringLiteral("au");
        return {
            periode,
            ExclCase(QStringLiteral("Les dates ci-dessus sont correctes"),
                     QStringLiteral("cbDatesEcartement"), TSuiteExclusion::EcartementDocument),
            ExclEspace(),
        };
    }
    case TSuiteExclusion::EcartementDocument:
        return {
            ExclCase(QStringLiteral("Le document d'écartement a été imprimé"),
                     QStringLiteral("cbDocumentEcartement"), TSuiteExclusion::Convocation),
            ExclEspace(),
        };
    case TSuiteExclusion::Convocation:
        return {
            ExclBloc(TBlocExclusion::Titre, QStringLiteral("Convocation à une audition"),
                     QStringLiteral("lblEtapeConvocation")),
            ExclBloc(TBlocExclusion::Date, QStringLiteral("Les parents sont convoqué en date du "),
                     QStringLiteral("dtConvocation")),
            ExclCase(QStringLiteral("La date ci-dessus est correcte"), QStringLiteral("cbDateConvocation"),
                     TSuiteExclusion::ConvocationCourrier),
            ExclEspace(),
        };
    case TSuiteExclusion::ConvocationCourrier:
        return {
            ExclBloc(TBlocExclusion::Date, QStringLiteral("Le courrier de convocation a été envoyé le "),
                     QStringLiteral("dtCourrier")),
            ExclCase(QStringLiteral("La date ci-dessus est correcte"), QStringLiteral("cbDateCourrier"),
                     TSuiteExclusion::ConvocationBordereau),
            ExclEspace(),
        };
    case TSuiteExclusion::ConvocationBordereau:
        return {
            ExclCase(
                QStringLiteral("Le bordereau d'envoi du courrier est photocopié et placé dans le dossier"),
                QStringLiteral("cbBordereauEnvoi"), TSuiteExclusion::ConvocationReception),
            ExclEspace(),
        };
    case TSuiteExclusion::ConvocationReception:
        return {
            ExclCase(QStringLiteral("Le bordereau de réception du courrier recommandé a été reçu, il a été "
                                    "photocopié et placé dans le dossier"),
                     QStringLiteral("cbBordereauReception"), TSuiteExclusion::Aucune),
            ExclEspace(),
        };
    }
    return {};
}

int HauteurMemoExclusion(int lignes)
{
    return lignes >= 2 ? 13 * lignes + 19 : 40;
}

int HautSuivantExclusion(bool vide, int hautDernier, int hauteurDernier)
{
    return vide ? kExclusionHautPremier : hautDernier + hauteurDernier + kExclusionEcart;
}

QColor CouleurTitreExclusion()
{
    return QColor(0, 89, 179);
}

QString AdresseDecretExclusion()
{
    return QSettings().value(QStringLiteral("Deploiement/PageDecretMissions")).toString().trimmed();
}
